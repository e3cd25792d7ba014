#pragma once

// The two dialogs that build a new element for Add: a change form ("Add Change Form") and a
// form ID array entry ("Add FormID Array"). Each is shown modally over `owner` and checks
// form IDs against `f` for its hint; the caller tests for duplicates again before inserting.

#include "browser/dialogs.h"
#include "model/save/fosfile.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace quillmark {

// The change form the user built (data compressed at the strongest level when that makes it
// smaller, both lengths set), or none when the dialog was cancelled.
std::optional<TChangeForm> RunAddForm(QWidget *owner, const TFOSFile &f, TDialogs &dialogs);
// The form ID array entry the user built, or none when cancelled.
std::optional<TFormIDEntry> RunAddFormIDArray(QWidget *owner, const TFOSFile &f);

class TGlassButton;

// The "Add Change Form" dialog. It fills `form` (owned by the caller, who keeps it for the
// dialog's life) and reads `f` only for the duplicate hint. Accepted exactly when closed
// through "Add form"; a cancelled dialog may have left imported bytes in the form's Data.
class TfAddForm : public QDialog
{
public:
    TfAddForm(TChangeForm &form, const TFOSFile &f, TDialogs &dialogs, QWidget *owner = nullptr);

    // The type the type box stands for now: an item's position or a typed integer.
    int chosenType() const { return m_type; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formIDLeft();
    void typeTextChanged(const QString &text);
    void importData();
    void addForm();
    void showDataSize();

    TChangeForm &m_form;
    const TFOSFile &m_file;
    TDialogs &m_dialogs;
    int m_type = 0;
    bool m_shown = false;
    QLineEdit *meFormID = nullptr;
    QComboBox *cbType = nullptr;
    QLabel *stTypeView = nullptr;
    QLineEdit *edVersion = nullptr;
    QTreeWidget *tvFlags = nullptr;
    QLabel *stSize = nullptr;
    QLabel *stIDExists = nullptr;
    TGlassButton *btnImport = nullptr;
    TGlassButton *btnCancel = nullptr;
    TGlassButton *btnAdd = nullptr;
};

// The "Add FormID Array" dialog, filling `entry`; accepted exactly when closed through
// "Add formID array". A duplicate form ID is only hinted at: the caller refuses it.
class TfAddFormIDArray : public QDialog
{
public:
    TfAddFormIDArray(TFormIDEntry &entry, const TFOSFile &f, QWidget *owner = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formIDLeft();
    void addEntry();

    TFormIDEntry &m_entry;
    const TFOSFile &m_file;
    bool m_shown = false;
    QLineEdit *meFormIDArray = nullptr;
    QLineEdit *edCount = nullptr;
    QSpinBox *udCount = nullptr;
    QLabel *stIDExists = nullptr;
    TGlassButton *btnCancel = nullptr;
    TGlassButton *btnAdd = nullptr;
};

} // namespace quillmark
