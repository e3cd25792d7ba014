/*
 * Edits one unsigned integer node through three text boxes and 32 bit buttons that show the same
 * number. showNode remembers the file and path, sets the page up for the field's width and runs
 * edChange on the decimal box; user edits enter edChange as well. It reads the control that
 * changed, fits the number to the field, updates the other controls and writes the result into the
 * model. The path is resolved again through NodeInfo at each use, and without a file or an integer
 * node edChange does nothing.
 */
#include "browser/integerpage.h"

#include "browser/pagecommits.h"
#include "model/structure/nodetable.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

namespace quillmark {

namespace {

constexpr int kBoxTop = 24;
constexpr int kButtonTop = 52;

// The variant holds pointers into the model, hence the double dereference. The casts keep only the
// low bits, so the value must have been fitted to the field before; for other alternatives nothing
// is written.
void Store(const TNodeData &data, uint64_t value)
{
    if (auto p = std::get_if<uint8_t *>(&data))
        **p = uint8_t(value);
    else if (auto p = std::get_if<uint16_t *>(&data))
        **p = uint16_t(value);
    else if (auto p = std::get_if<uint32_t *>(&data))
        **p = uint32_t(value);
}

bool IsIntegerKind(TNodeKind kind)
{
    return kind == nkInteger || kind == nkHexInteger;
}

QLineEdit *AddBox(QWidget *page, const char *name, const char *caption, int left, int width)
{
    auto *edit = new QLineEdit(page);
    edit->setObjectName(name);
    edit->setGeometry(left, kBoxTop, width, 21);
    auto *label = new QLabel(caption, page);
    label->setGeometry(left, 8, width, 15);
    // Makes the caption's & shortcut move the focus into the box.
    label->setBuddy(edit);
    return edit;
}

} // namespace

TIntegerPage::TIntegerPage(QWidget *parent) : TNodePage(epInteger, parent)
{
    edIntDec = AddBox(this, "edIntDec", "&Dec", 16, 128);
    edIntHex = AddBox(this, "edIntHex", "&Hex", 146, 128);
    edIntBin = AddBox(this, "edIntBin", "&Bin", 276, 258);
    filterTypedCharacters(edIntDec, TCharFilter::Dec);
    filterTypedCharacters(edIntHex, TCharFilter::Hex);
    filterTypedCharacters(edIntBin, TCharFilter::Bin);
    m_normalPalette = edIntDec->palette();
    m_redPalette = m_normalPalette;
    m_redPalette.setColor(QPalette::Text, Qt::red);

    for (int bit = 0; bit < 32; ++bit) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString("sb%1").arg(bit, 2, 10, QChar('0')));
        button->setText("0");
        button->setFocusPolicy(Qt::NoFocus);
        // Bit 31 leftmost, groups of eight apart by 2 pixels: bit 0 lands at 518.
        const int fromLeft = 31 - bit;
        button->setGeometry(16 + fromLeft * 16 + fromLeft / 8 * 2, kButtonTop, 16, 16);
        connect(button, &QToolButton::clicked, this, [this, button, bit] {
            if (m_bitTags[size_t(bit)] >= 0)
                edChange(button);
        });
        m_bitButtons[size_t(bit)] = button;
        m_bitTags[size_t(bit)] = bit;
    }

    lbRange = new QLabel("Range:", this);
    lbRange->setObjectName("lbRange");
    lbRange->setGeometry(16, 88, 518, 74);
    lbRange->setAlignment(Qt::AlignRight | Qt::AlignTop);

    setBoxesConnected(true);
}

// Repeated calls with the same argument change nothing: the stored handle tells whether a box is
// connected, so one edit cannot reach edChange twice.
void TIntegerPage::setBoxesConnected(bool connected)
{
    QLineEdit *const boxes[3] = {edIntDec, edIntHex, edIntBin};
    for (size_t i = 0; i < 3; ++i) {
        if (connected && !m_boxConnections[i]) {
            QLineEdit *box = boxes[i];
            m_boxConnections[i] =
                connect(box, &QLineEdit::textChanged, this, [this, box] { edChange(box); });
        } else if (!connected && m_boxConnections[i]) {
            disconnect(m_boxConnections[i]);
            m_boxConnections[i] = {};
        }
    }
}

int TIntegerPage::fieldSize() const
{
    if (!m_file)
        return 0;
    const TNodeInfo info = NodeInfo(*m_file, m_path);
    return IsIntegerKind(info.Kind) ? UnsignedFieldWidth(info.Data) : 0;
}

bool TIntegerPage::showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec)
{
    const int size = UnsignedFieldWidth(rec.Data);
    if (!IsIntegerKind(rec.Kind) || size == 0)
        return true;
    m_file = &f;
    m_path = path;

    // A 2-byte field shows buttons 0 to 15; 16 to 31 are hidden and tagged -1.
    for (int bit = 0; bit < 32; ++bit) {
        const bool used = bit < size * 8;
        m_bitTags[size_t(bit)] = used ? bit : -1;
        m_bitButtons[size_t(bit)]->setVisible(used);
    }
    for (QLineEdit *box : {edIntDec, edIntHex, edIntBin})
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    const uint64_t value = UnsignedFieldValue(rec.Data);
    // One byte gives (1 << 8) - 1 = 255, two bytes give 65535.
    const uint64_t maximum = size == 4 ? 0xFFFFFFFFu : (uint64_t(1) << (size * 8)) - 1;
    lbRange->setText(QString("Value range:\n0..%1\n\nOrginal value:\n%2").arg(maximum).arg(value));

    // While connected, setText would itself call edChange whenever the text differs, and the
    // explicit call below would then be a second run.
    setBoxesConnected(false);
    edIntDec->setText(QString::number(value));
    setBoxesConnected(true);
    // Run the change as if typed, whether or not the text differed from the last fill: it
    // fills the other boxes and the buttons.
    edChange(edIntDec);
    return true;
}

void TIntegerPage::edChange(QObject *sender)
{
    const int size = fieldSize();
    if (size == 0)
        return;
    // Rewriting the boxes below must not come back here; the handler is back however this
    // ends.
    setBoxesConnected(false);
    const auto reconnect = qScopeGuard([this] { setBoxesConnected(true); });

    auto *box = qobject_cast<QLineEdit *>(sender);
    const TIntBase base = box == edIntHex   ? TIntBase::Hex
                          : box == edIntBin ? TIntBase::Bin
                                            : TIntBase::Dec;
    TFittedInteger fitted;
    if (box) {
        const TIntegerInput input = ReadIntegerBox(box->text(), base, size);
        if (!input.fitted) {
            // Returning here leaves the model, the other controls and the colours as they were,
            // and the rejected text stays in its box.
            emit message(QMessageBox::Critical, "Convert error", input.error);
            return;
        }
        fitted = *input.fitted;
    } else {
        auto *button = qobject_cast<QToolButton *>(sender);
        if (!button)
            return;
        // The button's text is the bit's state, so it is flipped before the sum is taken: buttons
        // 0 and 3 at "1" give 1 + 8 = 9.
        button->setText(button->text() == "1" ? "0" : "1");
        uint64_t sum = 0;
        for (size_t i = 0; i < 32; ++i) {
            // A button out of use counts as bit 31, which a narrower field drops again.
            if (m_bitButtons[i]->text() == "1")
                sum += uint64_t(1) << (m_bitTags[i] < 0 ? 31 : m_bitTags[i]);
        }
        fitted = {FitToField(sum, size).value, false};
    }

    for (QLineEdit *b : {edIntDec, edIntHex, edIntBin})
        b->setPalette(m_normalPalette);
    if (box && fitted.outOfRange)
        box->setPalette(m_redPalette);

    const TIntegerTexts texts = IntegerTexts(fitted.value, size);
    // The box being typed in keeps its text, so its cursor does not jump and an out-of-range entry
    // stays visible in red.
    if (box != edIntDec)
        edIntDec->setText(texts.dec);
    if (box != edIntHex)
        edIntHex->setText(texts.hex);
    if (box != edIntBin)
        edIntBin->setText(texts.bin);
    if (box) {
        // For the value 5, buttons 0 and 2 get "1". Unused buttons read bit 31, which is 0 in a
        // narrower field, and so add nothing to a later sum.
        for (size_t i = 0; i < 32; ++i) {
            const int bit = m_bitTags[i] < 0 ? 31 : m_bitTags[i];
            m_bitButtons[i]->setText(fitted.value >> bit & 1 ? "1" : "0");
        }
    }

    Store(NodeInfo(*m_file, m_path).Data, fitted.value);
    emit nodeChanged(m_path);
}

// A null file makes fieldSize return 0, so later edits no longer touch the model.
void TIntegerPage::release()
{
    m_file = nullptr;
}

} // namespace quillmark
