// What a window must look like in any language and at any font size: every
// control shown whole, inside its window and on none of the others, and no
// letter underlined twice; optionally Tab going from the top down. Each fault
// is one line of the answer (empty: none).
#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

namespace kestrov::test {

// leastControls: how many controls the window shows at the least, so that a
// window drawn empty is no pass.
inline std::vector<std::string> LayoutFaults(QWidget& window, bool checkTabOrder = false,
                                             std::size_t leastControls = 1) {
    std::vector<std::string> faults;
    std::vector<QWidget*> controls;
    for (QWidget* each : window.findChildren<QWidget*>()) {
        if (!each->isVisibleTo(&window) || each->window() != &window) continue;
        // A spin box's or a list's own parts are its business.
        if (qobject_cast<QAbstractSpinBox*>(each->parentWidget()) || qobject_cast<QComboBox*>(each->parentWidget()))
            continue;
        if (qobject_cast<QAbstractButton*>(each) || qobject_cast<QComboBox*>(each) || qobject_cast<QLineEdit*>(each) ||
            qobject_cast<QAbstractSpinBox*>(each) ||
            (qobject_cast<QLabel*>(each) && !qobject_cast<QLabel*>(each)->text().isEmpty()))
            controls.push_back(each);
    }
    if (controls.size() < leastControls)
        faults.push_back("only " + std::to_string(controls.size()) + " controls are shown");
    auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    auto nameOf = [](QWidget* w) {
        return w->metaObject()->className() + std::string(" ") + w->property("text").toString().toStdString();
    };
    for (QWidget* w : controls) {
        if (!window.rect().contains(rectOf(w))) faults.push_back(nameOf(w) + " reaches out of the window");
        // A label that wraps its words may be narrower than its one-line hint.
        const auto* label = qobject_cast<QLabel*>(w);
        if (w->width() < w->minimumSizeHint().width() && !(label && label->wordWrap()))
            faults.push_back(nameOf(w) + " is cut off at the side");
        if (w->height() < w->minimumSizeHint().height() ||
            (label && label->wordWrap() && w->height() < label->heightForWidth(w->width())))
            faults.push_back(nameOf(w) + " is cut off at the foot");
        for (QWidget* other : controls) {
            if (other <= w || w->isAncestorOf(other) || other->isAncestorOf(w)) continue;
            if (rectOf(w).intersects(rectOf(other))) faults.push_back(nameOf(w) + " and " + nameOf(other) + " overlap");
        }
    }
    if (checkTabOrder) {
        std::vector<QWidget*> chain;
        for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain())
            if (w->isVisibleTo(&window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                w->window() == &window)
                chain.push_back(w);
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const QRect before = rectOf(chain[i - 1]);
            const QRect after = rectOf(chain[i]);
            const bool sameRow = after.top() <= before.bottom() && before.top() <= after.bottom();
            if (!(sameRow ? after.left() > before.left() : after.top() > before.top()))
                faults.push_back("Tab goes from " + nameOf(chain[i - 1]) + " back to " + nameOf(chain[i]));
        }
    }
    std::set<QChar> letters;
    for (QWidget* w : controls) {
        const QString text = w->property("text").toString();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size() || text[at + 1] == QLatin1Char('&')) continue;
        if (!letters.insert(text[at + 1].toLower()).second)
            faults.push_back(nameOf(w) + " repeats an underlined letter");
    }
    return faults;
}

}  // namespace kestrov::test
