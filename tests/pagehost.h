#pragma once

// The editor area as the window has it, without the window: a save in a structure tree, an
// editor host holding the pages a test asks for (blank pages for every other id) and the
// messages the pages raise. Test harnesses derive from it, fill `f`, then call build().

#include "browser/editorhost.h"
#include "browser/structuremodel.h"
#include "testdialogs.h"

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

namespace quillmark::testhost {

using quillmark::TMessage;

struct TPageHost
{
    TFOSFile f;
    TStructureModel tree;
    std::unique_ptr<TEditorHost> host;
    QList<TMessage> messages;

    // `makePage` gives the page for an id, or null for a blank one. The host is shown at
    // `width` x `height`.
    void build(const std::function<TNodePage *(TEditorPage)> &makePage, int width, int height)
    {
        tree.BuildStructureTree(f, "x.fos");
        host = std::make_unique<TEditorHost>(f, tree, TestDialogs(), TestRunner());
        for (int id = 0; id < kEditorPageCount; ++id) {
            TNodePage *page = makePage(TEditorPage(id));
            host->addPage(page ? page : new TNodePage(TEditorPage(id)));
        }
        QObject::connect(host.get(), &TEditorHost::message,
                         [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
                             messages.append({icon, title, text});
                         });
        host->resize(width, height);
        host->show();
    }

    void leave() { host->selectNode(QModelIndex()); }
    template <class T> T *child(const char *name) const
    {
        T *w = host->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
};

} // namespace quillmark::testhost
