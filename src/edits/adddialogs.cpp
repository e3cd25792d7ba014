/*
 * Shows two modal dialogs, one that builds a new change form and one that builds a new form ID
 * array entry, and hands the result back by value. Each run function creates a record with
 * starting values and lends it to a dialog by reference. The dialog fills its fields from that
 * record when first shown and writes back to it when its Add button is accepted. Event filters on
 * the line edits limit what can be typed and check the form ID when focus leaves its field. The
 * file being edited is only consulted for duplicates here; adding the returned record to it is
 * left to the caller.
 */
#include "edits/adddialogs.h"

#include "browser/datapage.h"
#include "browser/flagspage.h"
#include "controls/styled/anchors.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "model/edits/fosedits.h"
#include "model/save/compression.h"
#include "model/text/vocabulary.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>

namespace quillmark {

namespace {

// Types 0 to 48 become drop-down items. A higher type can still be entered as a number, or come in
// with the form.
constexpr int kTypeCount = 49;
// Serves both as the starting version and as the fallback when the version text is no integer, so
// it has to fit in a byte.
constexpr int kNewVersion = 74;
const QString kFormIDMask = "HH HH HH;_";

QFont DialogFont()
{
    QFont font("Tahoma");
    font.setPointSize(8);
    return font;
}

QLabel *AddLabel(QWidget *parent, const QString &text, int left, int top, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    // Sizes the label at once because there is no layout to do it later, and the constructor
    // places other widgets by a label's geometry.
    label->adjustSize();
    return label;
}

QLabel *AddHintLabel(QWidget *parent, const QString &text, int left, int top)
{
    QLabel *label = AddLabel(parent, text, left, top, "stIDExists");
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(pal);
    // Room for the longest hint, so changing the text never clips it.
    label->resize(label->fontMetrics().horizontalAdvance("FormID array already exists") + 8,
                  label->height());
    return label;
}

// The field's own caption, right-aligned next to it.
QLabel *AddCaption(QWidget *parent, const QString &text, const QRect &geometry, const char *name,
                   QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

QLineEdit *AddFormIDEdit(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(kFormIDMask);
    edit->setMaxLength(8);
    edit->setGeometry(geometry);
    return edit;
}

TGlassButton *AddButton(QWidget *parent, const QString &caption, int image, const QRect &geometry,
                        Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge)
{
    TGlassButton *button = CreateGlassButton(parent, caption, image, geometry, anchors);
    // Enter in a field must not press a button the user never chose.
    button->setAutoDefault(false);
    // Neither default nor auto-default, so Enter reaches a button only when that button has the
    // focus and handles the key itself.
    button->setDefault(false);
    return button;
}

// A button 4 pixels to the left of `neighbour`, on its row: at least `minWidth` wide and as wide
// as its caption and image need in the font it is shown in, so that no caption is cut.
TGlassButton *AddButtonLeftOf(QWidget *parent, const QString &caption, int image,
                              const QWidget *neighbour, int minWidth,
                              Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge)
{
    // The position is provisional: the width comes from the button's own size hint, so the button
    // must exist before it can be placed. The anchors are then applied again for the final
    // geometry.
    TGlassButton *button = AddButton(parent, caption, image, QRect(0, 0, minWidth, 25), anchors);
    const int width = std::max(minWidth, button->sizeHint().width());
    button->setGeometry(neighbour->x() - 4 - width, neighbour->y(), width, neighbour->height());
    SetAnchors(button, anchors);
    return button;
}

// What may be typed into a field: hex digits (lower case turned upper) or decimal digits.
// Backspace is discarded like any other refused character; keys without a character
// (arrows, Delete, Tab, Escape, shortcuts) pass.
enum class TTyped { Pass, Discard, Upper };

// Decides by the character the key produces, not by the key code. With hex set, '7' and 'B' pass,
// 'b' asks for upper case and 'g' is discarded; without it, 'b' is discarded too. A space is
// printable and therefore discarded.
TTyped CheckTyped(const QKeyEvent *key, bool hex)
{
    // Has to come before the test below: the text of Backspace is a control character, which is
    // not printable and would pass.
    if (key->key() == Qt::Key_Backspace)
        return TTyped::Discard;
    const QString text = key->text();
    // Shift is left out of the modifiers on purpose of the test: Shift with a letter still yields
    // a character that must be checked, while Ctrl, Alt and Meta combinations are shortcuts.
    if (text.size() != 1 || !text[0].isPrint() ||
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return TTyped::Pass;
    const char16_t c = text[0].unicode();
    if (c >= '0' && c <= '9')
        return TTyped::Pass;
    if (hex && c >= 'A' && c <= 'F')
        return TTyped::Pass;
    if (hex && c >= 'a' && c <= 'f')
        return TTyped::Upper;
    return TTyped::Discard;
}

// True when the key was dealt with here and the field must not see it.
bool FilterKey(QObject *watched, QEvent *event, bool hex)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (CheckTyped(key, hex)) {
    case TTyped::Pass:
        return false;
    case TTyped::Discard:
        return true;
    case TTyped::Upper: {
        // The replacement key goes through the same event filter again. Its text is now 'A' to
        // 'F', which passes, so this nests one level deep and no further. Returning true
        // afterwards keeps the lower-case original from the field.
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), key->text().toUpper(),
                        key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(watched, &upper);
        return true;
    }
    }
    return false;
}

// Focus moving inside the dialog, as opposed to the whole window being (de)activated.
bool IsFocusMove(QEvent *event, QEvent::Type type)
{
    // The type is tested first because the cast below is valid only for focus events. Leaving out
    // the popup reason means that opening a field's context menu does not count as leaving the
    // field.
    if (event->type() != type)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void CenterOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen()) {
        // Uses the frame geometry, title bar included, because move() on a window positions the
        // frame's corner and not that of the client area.
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

TFormID FormIDOfEdit(const QLineEdit *edit)
{
    return TextToFormID(edit->text().toStdString());
}

// The zero ID stands for an empty field as well as for text that does not read as a form ID, so
// callers treat both alike.
bool IsZero(const TFormID &id)
{
    return id == TFormID{};
}

// The low 8 bits of the text read as an integer, `fallback` when it is none.
uint8_t LowByteOf(const QString &text, uint8_t fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Larger or negative numbers wrap instead of failing: 300 gives 44 and -1 gives 255. An empty
    // text is no integer and gives the fallback.
    return ok ? uint8_t(value) : fallback;
}

// An editable type box whose drop-down opens on the chosen type when the text is no item.
class TTypeCombo : public QComboBox
{
public:
    TTypeCombo(QWidget *parent, const int &chosen) : QComboBox(parent), m_chosen(chosen) {}

    void showPopup() override
    {
        // Item indexes equal type numbers, so the chosen type can be used as an index directly. A
        // type outside the list, such as 200, has no item to select, and the list then opens as it
        // stands.
        if (findText(currentText()) < 0 && m_chosen >= 0 && m_chosen < count())
            setCurrentIndex(m_chosen);
        QComboBox::showPopup();
    }

private:
    // A reference to the dialog's own type number, so the popup sees the value typeTextChanged
    // stored last and not the one from construction.
    const int &m_chosen;
};

} // namespace

// Only builds and places the widgets; the form's values are filled in by showEvent. Several
// positions derive from widgets placed earlier, so the order matters: Import from the size label,
// Cancel from the flag tree, Add from Cancel.
TfAddForm::TfAddForm(TChangeForm &form, const TFOSFile &f, TDialogs &dialogs, QWidget *owner)
    : QDialog(owner), m_form(form), m_file(f), m_dialogs(dialogs)
{
    setObjectName("fAddForm");
    setWindowTitle("Add Change Form");
    setFont(DialogFont());
    resize(820, 532);
    setMinimumSize(640, 220);

    meFormID = AddFormIDEdit(this, "meFormID", QRect(95, 8, 120, 21));
    AddCaption(this, "FormID:", QRect(8, 11, 81, 17), "stFormID", meFormID);
    meFormID->installEventFilter(this);

    cbType = new TTypeCombo(this, m_type);
    cbType->setObjectName("cbType");
    cbType->setGeometry(95, 35, 120, 21);
    cbType->setEditable(true);
    // Without this, Enter would append the typed text as a new item, and item indexes would no
    // longer stand for the known types.
    cbType->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would extend a typed beginning to a full item name, and so choose a
    // type the user had not finished entering.
    cbType->setCompleter(nullptr);
    cbType->setMaxVisibleItems(32);
    // Added in type order with no gaps, since typeTextChanged and the popup both take an item's
    // index as its type number.
    for (int type = 0; type < kTypeCount; ++type)
        cbType->addItem(QString::fromStdString(ChangeFormTypeName(uint8_t(type))));
    cbType->setEditText(cbType->itemText(0));
    AddLabel(this, "Type:", 8, 38, "stType")->setBuddy(cbType);
    stTypeView = AddLabel(this, "None", 221, 38, "stTypeView");
    stTypeView->resize(80, stTypeView->height());
    // Connected only now because the slot writes to stTypeView, which must exist by then.
    connect(cbType, &QComboBox::editTextChanged, this, &TfAddForm::typeTextChanged);
    // Picking the item whose text is already in the box does not change the text, so activation is
    // listened to as well.
    connect(cbType, &QComboBox::textActivated, this, &TfAddForm::typeTextChanged);

    edVersion = new QLineEdit(QString::number(kNewVersion), this);
    edVersion->setObjectName("edVersion");
    edVersion->setGeometry(95, 62, 121, 21);
    edVersion->installEventFilter(this);
    AddLabel(this, "Version:", 8, 65, "stVersion")->setBuddy(edVersion);

    tvFlags = new QTreeWidget(this);
    tvFlags->setObjectName("tvFlags");
    // Ends at x 811 and y 523 in a dialog of 820 by 532, leaving a margin of 9 pixels on the right
    // and at the bottom.
    tvFlags->setGeometry(308, 8, 503, 515);
    tvFlags->setHeaderHidden(true);
    tvFlags->setRootIsDecorated(false);
    tvFlags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetAnchors(tvFlags, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    AddLabel(this, "Change flag:", 221, 11, "stChangeFlag");
    connect(tvFlags, &QTreeWidget::itemChanged, this, [](QTreeWidgetItem *item, int) {
        QFont font = item->font(0);
        const bool bold = item->checkState(0) == Qt::Checked;
        // Setting an equal font would report the item changed once more.
        if (font.bold() != bold) {
            font.setBold(bold);
            item->setFont(0, font);
        }
    });

    QLabel *stDataSize = AddLabel(this, "Data size:", 8, 92, "stDataSize");
    stSize = AddLabel(this, "0 bytes", 95, 92, "stSize");
    stSize->resize(200, stSize->height());
    stIDExists = AddHintLabel(this, "FormID can't be empty", 95, 118);

    btnImport = AddButton(this, "Import", giImport,
                          QRect(8, stDataSize->geometry().bottom() + 1 + 4, 75, 25));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. Here it is 522, so the
    // buttons start at 498 and end level with the tree.
    const int buttonTop = tvFlags->geometry().bottom() + 1 - 25;
    btnCancel = AddButton(this, "Cancel", giNone, QRect(tvFlags->x() - 79, buttonTop, 75, 25),
                          Qt::LeftEdge | Qt::BottomEdge);
    btnAdd = AddButtonLeftOf(this, "Add form", giAdd, btnCancel, 75, Qt::LeftEdge | Qt::BottomEdge);
    // Stays disabled until formIDLeft has seen a usable ID, which happens when focus leaves the
    // form ID field.
    btnAdd->setEnabled(false);
    connect(btnImport, &QPushButton::clicked, this, &TfAddForm::importData);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, &TfAddForm::addForm);

    setTabOrder(meFormID, cbType);
    setTabOrder(cbType, edVersion);
    setTabOrder(edVersion, btnImport);
    setTabOrder(btnImport, tvFlags);
    setTabOrder(tvFlags, btnAdd);
    setTabOrder(btnAdd, btnCancel);
}

void TfAddForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can get further show events, for instance when it is restored after being
    // minimized. Filling the fields again would discard what the user has entered.
    if (m_shown)
        return;
    m_shown = true;
    CenterOnScreen(this);
    tvFlags->clear();
    for (size_t i = 0; i < kChangeFlagLabels.size(); ++i) {
        auto *item = new QTreeWidgetItem(tvFlags, {QString::fromLatin1(kChangeFlagLabels[i])});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Also makes the check box appear: an item without a check state shows none.
        item->setCheckState(0, Qt::Unchecked);
    }
    // The items must exist before this loop. The shift binds tighter than the mask, so flags of 5
    // check bits 0 and 2.
    for (int bit = 0; bit < 32; ++bit)
        if (m_form.ChangeFlags >> bit & 1)
            SetFlagChecked(tvFlags, bit, true);
    meFormID->setText(QString::fromStdString(FormIDToStr(m_form.FormID)));
    edVersion->setText(QString::number(m_form.Version));
    const QString typeName = QString::fromStdString(ChangeFormTypeName(m_form.Type));
    cbType->setEditText(typeName);
    // Set after the edit text, whose change signal runs typeTextChanged. If the type's name is
    // neither an item nor a number, that slot keeps the old type, and this line still stores the
    // right one.
    m_type = m_form.Type;
    stTypeView->setText(typeName);
    showDataSize();
    // The form-ID field is entered by the user's choice, so its hint is seen first.
    tvFlags->setFocus(Qt::OtherFocusReason);
}

bool TfAddForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meFormID) {
        if (IsFocusMove(event, QEvent::FocusIn))
            stIDExists->hide();
        else if (IsFocusMove(event, QEvent::FocusOut))
            formIDLeft();
        // Focus events come back as false from here, so the field still handles them itself after
        // the hint has been updated.
        return FilterKey(watched, event, true);
    }
    if (watched == edVersion)
        return FilterKey(watched, event, false);
    return QDialog::eventFilter(watched, event);
}

void TfAddForm::formIDLeft()
{
    // A text that does not read as a form ID (a part typed, "12 __ __") would add 00 00 00.
    const TFormID id = FormIDOfEdit(meFormID);
    // Enabled for any readable ID first; the duplicate check below takes it back.
    btnAdd->setEnabled(!IsZero(id));
    if (IsZero(id)) {
        stIDExists->setText("FormID can't be empty");
        stIDExists->show();
        return;
    }
    if (CheckChangeForm(m_file, id) == TAddResult::Duplicate) {
        stIDExists->setText("FormID already exists");
        stIDExists->show();
        btnAdd->setEnabled(false);
    }
}

// An exact item name wins over a number. Text that is neither, such as a half-typed name, leaves
// the type as it was. A number is kept in full but used by its low byte, so 300 shows the name of
// type 44, which is also what addForm stores.
void TfAddForm::typeTextChanged(const QString &text)
{
    const int item = cbType->findText(text);
    bool isInteger = false;
    const int value = text.toInt(&isInteger);
    if (item >= 0)
        m_type = item;
    else if (isInteger)
        m_type = value;
    stTypeView->setText(QString::fromStdString(ChangeFormTypeName(uint8_t(m_type))));
}

void TfAddForm::importData()
{
    const QString fileName = m_dialogs.chooseBinFileToOpen(this);
    // Cancelling the file choice keeps data imported earlier.
    if (fileName.isEmpty())
        return;
    const QString error = ReadBinFile(fileName, m_form.Data);
    if (!error.isEmpty())
        QMessageBox::critical(this, "Error", error);
    // Runs after a failed read too, so the label shows the size of whatever the form holds now.
    showDataSize();
}

void TfAddForm::showDataSize()
{
    stSize->setText(QString::number(m_form.Data.size()) + " bytes");
}

// Writes the fields into the caller's form and closes the dialog as accepted. With no usable ID it
// shows the hint and stays open, leaving the form's fields untouched.
void TfAddForm::addForm()
{
    // The field may have been changed since it was last left.
    if (IsZero(FormIDOfEdit(meFormID))) {
        formIDLeft();
        return;
    }
    uint32_t flags = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (GetFlagChecked(tvFlags, bit))
            flags |= uint32_t(1) << bit;
    m_form.ChangeFlags = flags;
    m_form.FormID = FormIDOfEdit(meFormID);
    m_form.Type = uint8_t(m_type);
    m_form.Version = LowByteOf(edVersion->text(), kNewVersion);
    // Taken before compression because CompressData changes the data in place. If 1000 bytes
    // shrink to 400, Length2 is 1000 and Length1 is 400. When compression reports failure, Length2
    // is 0 and Length1 is the size the data then has.
    m_form.Length2 = uint32_t(m_form.Data.size());
    if (!CompressData(m_form.Data, kMaxCompression))
        m_form.Length2 = 0;
    m_form.Length1 = uint32_t(m_form.Data.size());
    accept();
}

TfAddFormIDArray::TfAddFormIDArray(TFormIDEntry &entry, const TFOSFile &f, QWidget *owner)
    : QDialog(owner), m_entry(entry), m_file(f)
{
    setObjectName("fAddFormIDArray");
    setWindowTitle("Add FormID Array");
    setFont(DialogFont());
    setFixedSize(250, 120);

    meFormIDArray = AddFormIDEdit(this, "meFormIDArray", QRect(95, 8, 147, 21));
    SetAnchors(meFormIDArray, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    AddCaption(this, "FormID Array:", QRect(8, 11, 81, 17), "stFormIDArray", meFormIDArray);
    meFormIDArray->installEventFilter(this);

    edCount = new QLineEdit("1", this);
    edCount->setObjectName("edCount");
    edCount->setGeometry(95, 33, 132, 21);
    edCount->installEventFilter(this);
    AddLabel(this, "Count:", 8, 37, "stCounter")->setBuddy(edCount);

    // Only the arrows of the spin box show; the count itself is typed into edCount.
    udCount = new QSpinBox(this);
    udCount->setObjectName("udCount");
    udCount->setGeometry(227, 33, 16, 21);
    // Matches the byte that LowByteOf yields for the count.
    udCount->setRange(0, 255);
    udCount->setValue(1);
    udCount->setFocusPolicy(Qt::NoFocus);
    // Text and arrows follow each other. The comparison avoids setting a text that is already
    // there.
    connect(udCount, &QSpinBox::valueChanged, this, [this](int value) {
        if (edCount->text() != QString::number(value))
            edCount->setText(QString::number(value));
    });
    connect(edCount, &QLineEdit::textChanged, this, [this](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= udCount->minimum() && value <= udCount->maximum()) {
            // Without the block, the spin box would answer by rewriting the text being typed:
            // "007" would turn into "7". Text outside 0 to 255 leaves the arrows at their last
            // value.
            const QSignalBlocker block(udCount);
            udCount->setValue(value);
        }
    });

    stIDExists = AddHintLabel(this, "FormID can't be empty", 8, 63);

    btnCancel = AddButton(this, "Cancel", giNone, QRect(width() - 79, height() - 29, 75, 25));
    btnAdd = AddButtonLeftOf(this, "Add formID array", giAdd, btnCancel, 115);
    // In a wider font than the one the dialog was drawn in, the caption needs more than the
    // dialog's 250 pixels leave it: the dialog grows by what the button row lacks, so that the
    // button starts at the fields' left margin instead of outside the dialog.
    constexpr int kLeftMargin = 8; // where the captions of the fields start
    // At the minimum width of 115 the Add button starts at 171 - 4 - 115 = 52 and nothing moves.
    // At a width of 170 it would start at -3, so both buttons shift by 11 and the dialog becomes
    // 261 wide.
    const int shortfall = kLeftMargin - btnAdd->x();
    if (shortfall > 0) {
        for (QWidget *button : {static_cast<QWidget *>(btnAdd), static_cast<QWidget *>(btnCancel)})
            button->move(button->x() + shortfall, button->y());
        setFixedSize(width() + shortfall, height());
    }
    btnAdd->setEnabled(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAdd, &QPushButton::clicked, this, &TfAddFormIDArray::addEntry);

    setTabOrder(meFormIDArray, edCount);
    setTabOrder(edCount, btnAdd);
    setTabOrder(btnAdd, btnCancel);
}

void TfAddFormIDArray::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    CenterOnScreen(this);
    meFormIDArray->setText(QString::fromStdString(FormIDToStr(m_entry.FormID)));
    // Sets the spin box as well, through the textChanged connection.
    edCount->setText(QString::number(m_entry.Count));
    // The form-ID field is entered by the user's choice, so its hint is seen first.
    edCount->setFocus(Qt::OtherFocusReason);
}

bool TfAddFormIDArray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meFormIDArray) {
        if (IsFocusMove(event, QEvent::FocusIn))
            stIDExists->hide();
        else if (IsFocusMove(event, QEvent::FocusOut))
            formIDLeft();
        return FilterKey(watched, event, true);
    }
    if (watched == edCount)
        return FilterKey(watched, event, false);
    return QDialog::eventFilter(watched, event);
}

void TfAddFormIDArray::formIDLeft()
{
    const TFormID id = FormIDOfEdit(meFormIDArray);
    // Unlike in the change form dialog, a duplicate does not disable the button again.
    btnAdd->setEnabled(!IsZero(id));
    if (IsZero(id)) {
        stIDExists->setText("FormID array can't be empty");
        stIDExists->show();
        return;
    }
    // Only hinted at: the caller refuses a duplicate when the dialog is done.
    if (CheckFormIDEntry(m_file, id) == TAddResult::Duplicate) {
        stIDExists->setText("FormID array already exists");
        stIDExists->show();
    }
}

void TfAddFormIDArray::addEntry()
{
    if (IsZero(FormIDOfEdit(meFormIDArray))) {
        formIDLeft();
        return;
    }
    m_entry.FormID = FormIDOfEdit(meFormIDArray);
    // The typed text counts here, not the spin box value; text that is no integer gives 1.
    m_entry.Count = LowByteOf(edCount->text(), 1);
    accept();
}

std::optional<TChangeForm> RunAddForm(QWidget *owner, const TFOSFile &f, TDialogs &dialogs)
{
    // Declared before the dialog, which keeps a reference to it, so that it outlives the dialog.
    TChangeForm form;
    form.Version = kNewVersion;
    TfAddForm dialog(form, f, dialogs, owner);
    // On cancel the form is dropped together with any data already imported into it.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return form;
}

std::optional<TFormIDEntry> RunAddFormIDArray(QWidget *owner, const TFOSFile &f)
{
    TFormIDEntry entry;
    // The dialog shows this as its starting count.
    entry.Count = 1;
    TfAddFormIDArray dialog(entry, f, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return entry;
}

} // namespace quillmark
