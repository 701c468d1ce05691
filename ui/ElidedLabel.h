// A one-line label that keeps its width: a text too long for it is shown
// with "..." in the middle and whole in the tool tip.
#pragma once

#include <QFrame>
#include <QString>

namespace kestrov {

class ElidedLabel : public QFrame {
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace kestrov
