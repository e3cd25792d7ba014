#pragma once

#include <QWidget>

namespace quillmark {

// A flat progress bar with a glossy green fill. Position is clamped into [minimum, maximum].
class TVistaProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit TVistaProgressBar(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    void setPosition(int position);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int position() const { return m_pos; }

    QSize sizeHint() const override { return {150, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
};

} // namespace quillmark
