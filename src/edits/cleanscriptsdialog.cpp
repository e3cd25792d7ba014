/*
 * Lets the user choose which script data to clean out of a save and shows beforehand what would
 * go. One plan, handed in or built from the save, supplies the figures: the constructor counts two
 * choices on their own for the check box labels and lists the plugins with their instances. Each
 * change of a box or of the plugin goes through choice() and a dry count into the summary.
 * RunCleanScripts returns that same choice() with the plan attached, and nothing here changes the
 * save.
 */
#include "edits/cleanscriptsdialog.h"

#include "browser/counttext.h"
#include "model/text/vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmark {

namespace {

QString Ansi(const std::string &text)
{
    return QString::fromUtf8(AnsiToUtf8(text));
}

} // namespace

std::vector<TPluginInstances> PluginScriptInstances(const TFOSFile &f)
{
    return PluginScriptInstances(f, TPapyrusCleanPlan(f));
}

std::vector<TPluginInstances> PluginScriptInstances(const TFOSFile &f,
                                                    const TPapyrusCleanPlan &plan)
{
    std::vector<TPluginInstances> plugins;
    const std::vector<uint64_t> counts = plan.pluginInstances();
    if (!plan.understood())
        return plugins;
    // The rows are named as the plugin lists name their plugins, which is also how the
    // cleaning matches them.
    for (const auto *list : {&f.PluginInfo.Plugins, &f.PluginInfo.LightPlugins})
        for (const wstring &name : *list) {
            // The row's place across both lists, since the counts run on from the plugins into the
            // light plugins: after 3 plugins, the second light plugin reads counts[4]. A row past
            // the end of the counts shows 0.
            const size_t at = plugins.size();
            plugins.push_back({WStringToStr(name), at < counts.size() ? counts[at] : 0});
        }
    return plugins;
}

// No value means cancelled and nothing else: OK with no box checked still returns a choice, which
// then carries only the plan.
std::optional<TPapyrusCleanChoice> RunCleanScripts(QWidget *owner, const TFOSFile &f,
                                                   std::shared_ptr<const TPapyrusCleanPlan> plan)
{
    TCleanScriptsDialog dialog(f, std::move(plan), owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

// The initialisers rely on m_plan being declared before m_plugins, because the plugin rows are
// read through *m_plan. A null `plan` is replaced here, so the other methods use m_plan without
// testing it.
TCleanScriptsDialog::TCleanScriptsDialog(const TFOSFile &f,
                                         std::shared_ptr<const TPapyrusCleanPlan> plan,
                                         QWidget *owner)
    : QDialog(owner), m_plan(plan ? std::move(plan) : std::make_shared<const TPapyrusCleanPlan>(f)),
      m_plugins(PluginScriptInstances(f, *m_plan))
{
    setObjectName("dlgCleanScripts");
    setWindowTitle("Clean scripts");
    auto *layout = new QVBoxLayout(this);

    // Each choice alone, so that the user sees what each one is worth.
    TPapyrusCleanChoice only;
    only.Undefined = true;
    const TPapyrusCleanResult undefined = m_plan->count(only);
    // Without this reset the second count would take in the undefined scripts too.
    only = {};
    only.Unattached = true;
    const TPapyrusCleanResult unattached = m_plan->count(only);

    // The second figure adds instances and references: 4 instances and 3 references are shown as
    // 7.
    cbCleanUndefined = new QCheckBox(
        QString("Remove undefined scripts (%1, %2)")
            .arg(CountText(undefined.UndefinedScripts, "script", "scripts"),
                 CountText(undefined.Instances + undefined.References, "instance", "instances")));
    cbCleanUndefined->setObjectName("cbCleanUndefined");
    // What a removed mod left behind is what the user most likely came for.
    cbCleanUndefined->setChecked(undefined.removed() != 0);
    layout->addWidget(cbCleanUndefined);

    cbCleanUnattached = new QCheckBox(
        QString("Remove unattached instances (%1)").arg(CountNumber(unattached.Instances)));
    cbCleanUnattached->setObjectName("cbCleanUnattached");
    layout->addWidget(cbCleanUnattached);
    auto *note = new QLabel("The game keeps a few instances attached to no form on purpose: "
                            "remove them only when you know they are left over.");
    note->setWordWrap(true);
    note->setIndent(20);
    layout->addWidget(note);

    auto *pluginRow = new QHBoxLayout;
    cbCleanPlugin = new QCheckBox("Remove the script instances of plugin:");
    cbCleanPlugin->setObjectName("cbCleanPlugin");
    cmbCleanPlugin = new QComboBox;
    cmbCleanPlugin->setObjectName("cmbCleanPlugin");
    // Items are added in the order of m_plugins, because choice() uses the combo box index as an
    // index into it. Name and count go into one arg() call, so a "%2" inside a plugin name is not
    // taken for a placeholder.
    for (const TPluginInstances &p : m_plugins)
        cmbCleanPlugin->addItem(QString("%1 (%2)").arg(Ansi(p.Name), CountNumber(p.Instances)));
    // There are no rows when the save lists no plugins or its script block was not understood.
    cbCleanPlugin->setEnabled(!m_plugins.empty());
    pluginRow->addWidget(cbCleanPlugin);
    pluginRow->addWidget(cmbCleanPlugin, 1);
    layout->addLayout(pluginRow);

    lbCleanSummary = new QLabel;
    lbCleanSummary->setObjectName("lbCleanSummary");
    lbCleanSummary->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lbCleanSummary->setMinimumHeight(6 * fontMetrics().height());
    lbCleanSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbCleanSummary->setMargin(4);
    layout->addWidget(lbCleanSummary);

    bbCleanScripts = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    bbCleanScripts->setObjectName("bbCleanScripts");
    layout->addWidget(bbCleanScripts);
    connect(bbCleanScripts, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bbCleanScripts, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected only now that every widget exists and is filled. Adding the first item moves the
    // combo box from index -1 to 0, which would otherwise check the plugin box unasked, and
    // updateSummary() needs the summary label.
    for (QCheckBox *box : {cbCleanUndefined, cbCleanUnattached, cbCleanPlugin})
        connect(box, &QCheckBox::toggled, this, &TCleanScriptsDialog::updateSummary);
    // Checking the box emits toggled, which already updates the summary; the direct call is for a
    // box that is checked before, where no such signal comes.
    connect(cmbCleanPlugin, &QComboBox::currentIndexChanged, this, [this] {
        // Choosing a plugin means removing its instances.
        if (!cbCleanPlugin->isChecked())
            cbCleanPlugin->setChecked(true);
        else
            updateSummary();
    });
    // The initial check mark was set before the connections, so the first summary has to be asked
    // for.
    updateSummary();
    setMinimumWidth(460);
}

TPapyrusCleanChoice TCleanScriptsDialog::choice() const
{
    TPapyrusCleanChoice c;
    c.Undefined = cbCleanUndefined->isChecked();
    c.Unattached = cbCleanUnattached->isChecked();
    // This is -1 while the combo box is empty, so the sign is tested before the cast to size_t.
    const int plugin = cmbCleanPlugin->currentIndex();
    if (cbCleanPlugin->isChecked() && plugin >= 0 && size_t(plugin) < m_plugins.size())
        c.Plugins.push_back(m_plugins[size_t(plugin)].Name);
    c.Plan = m_plan;
    return c;
}

void TCleanScriptsDialog::updateSummary()
{
    // Taken from choice() rather than from the boxes, so that the summary describes just what OK
    // would hand to the caller.
    const TPapyrusCleanChoice c = choice();
    if (!c.any()) {
        lbCleanSummary->setText("Nothing is chosen.");
        return;
    }
    const TPapyrusCleanResult dry = m_plan->count(c);
    if (!dry.Understood) {
        lbCleanSummary->setText("The script data cannot be cleaned: " +
                                QString::fromStdString(dry.Reason));
        return;
    }
    QStringList lines;
    for (const std::string &line : PapyrusCleanLines(dry, true, WindowNumbers()))
        lines << QString::fromStdString(line);
    lines << QString("Script data: %1 bytes, then %2")
                 .arg(CountNumber(dry.BytesBefore), CountNumber(dry.BytesAfter));
    lbCleanSummary->setText(lines.join('\n'));
}

} // namespace quillmark
