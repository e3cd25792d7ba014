#pragma once

#include "browser/nodebytes.h"

namespace quillmark {

class THexEditor;

// The Data page's hex editor as the write-back sees it. Sizes above 2 GiB cannot be held by
// the editor and are never loaded: no block of a save comes near that.
class THexPort : public TBytesEditor
{
public:
    explicit THexPort(THexEditor *editor) : m_editor(editor) {}

    void SetData(const uint8_t *data, size_t size) override;
    void ClearData() override;
    size_t DataSize() const override;
    void GetData(uint8_t *dest, size_t size) const override;

    THexEditor *editor() const { return m_editor; }

private:
    THexEditor *m_editor;
};

} // namespace quillmark
