#pragma once
#include <QLabel>

namespace orv {

// A label that acts as a link: coloured, underlined while the mouse is over it, and clicked
// with the left button.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const QColor& color, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetUnderline(bool on);
};

}  // namespace orv
