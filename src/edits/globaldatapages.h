#pragma once

#include "browser/nodepage.h"

#include <optional>

namespace quillmark {

// What the GD01 (misc statistics) and GD04 (global variables) pages of global data table 1
// share: they are shown the entry's "Data" node and keep it to themselves. Their lists edit
// the payload in place, so leaving them must never write the hex editor's bytes into that
// entry.
class TGlobalDataPage : public TNodePage
{
    Q_OBJECT
public:
    // `id` is epGD01 or epGD04.
    explicit TGlobalDataPage(TEditorPage id, QWidget *parent = nullptr);

    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    bool takesOverNode() const override { return true; }
    void release() override { m_dataNode.reset(); }

    const std::optional<TNodePath> &dataNode() const { return m_dataNode; }

private:
    std::optional<TNodePath> m_dataNode;
};

// GD01: the misc statistics of entry 0; the list is still to come.
class TMiscStatsPage : public TGlobalDataPage
{
    Q_OBJECT
public:
    explicit TMiscStatsPage(QWidget *parent = nullptr) : TGlobalDataPage(epGD01, parent) {}
};

// GD04: the global variables of entry 3; the list is still to come.
class TGlobalVariablesPage : public TGlobalDataPage
{
    Q_OBJECT
public:
    explicit TGlobalVariablesPage(QWidget *parent = nullptr) : TGlobalDataPage(epGD04, parent) {}
};

} // namespace quillmark
