#pragma once

#include "nodebytes.h"

#include <QWidget>

#include <vector>

namespace quillmark {

// Stands where the hex editor goes until the control is available: holds the bytes it is
// given and shows how many there are.
class THexPort : public QWidget, public TBytesEditor
{
    Q_OBJECT
public:
    explicit THexPort(QWidget *parent = nullptr);

    void SetData(const uint8_t *data, size_t size) override;
    void ClearData() override;
    size_t DataSize() const override { return m_bytes.size(); }
    void GetData(uint8_t *dest, size_t size) const override;

    // The widget that takes the keyboard focus and the bytes.
    QWidget *editorWidget() { return this; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace quillmark
