#pragma once

// "Clean scripts…": what to take out of a save's script data, each choice with what it would
// remove before anything changes, and below them what the choices together would do. The
// dialog only asks; the caller runs the cleaning (TScriptCleaning).

#include "model/papyrus/papyrusclean.h"
#include "model/save/fosfile.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

namespace quillmark {

// A plugin of the save and the script instances of its forms.
struct TPluginInstances
{
    std::string Name; // 8-bit, as listed
    uint64_t Instances = 0;
};

// Every plugin and light plugin of `f` in list order, with the number of script instances in
// its 1001 block whose form it owns; empty when the block is missing or not understood. The
// first reads the block, the second takes `plan`'s reading of it.
std::vector<TPluginInstances> PluginScriptInstances(const TFOSFile &f);
std::vector<TPluginInstances> PluginScriptInstances(const TFOSFile &f,
                                                    const TPapyrusCleanPlan &plan);

// The choice the dialog `dlgCleanScripts` stands for, or none when cancelled. Modal over
// `owner`; reads `f` only. The dialog counts from `plan`, a reading of `f`'s block, and reads
// the block itself when none is given. The choice brings that reading along, so that the clean
// need not read it again.
std::optional<TPapyrusCleanChoice>
RunCleanScripts(QWidget *owner, const TFOSFile &f,
                std::shared_ptr<const TPapyrusCleanPlan> plan = {});

class TCleanScriptsDialog : public QDialog
{
    Q_OBJECT
public:
    // `f` must outlive the dialog. Every count it shows comes from `plan`, a reading of `f`'s
    // block; without one the dialog reads the block itself, once.
    explicit TCleanScriptsDialog(const TFOSFile &f,
                                 std::shared_ptr<const TPapyrusCleanPlan> plan = {},
                                 QWidget *owner = nullptr);

    TPapyrusCleanChoice choice() const;

private:
    // What the checked choices together would remove, as a dry run says it.
    void updateSummary();

    std::shared_ptr<const TPapyrusCleanPlan> m_plan;
    std::vector<TPluginInstances> m_plugins;
    QCheckBox *cbCleanUndefined = nullptr;
    QCheckBox *cbCleanUnattached = nullptr;
    QCheckBox *cbCleanPlugin = nullptr;
    QComboBox *cmbCleanPlugin = nullptr;
    QLabel *lbCleanSummary = nullptr;
    QDialogButtonBox *bbCleanScripts = nullptr;
};

} // namespace quillmark
