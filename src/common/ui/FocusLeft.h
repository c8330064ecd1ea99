#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QWidget;

// "The clerk left the box": the focus moved from a box to another control of
// the same window (Tab, a click). A message box or another window taking the
// focus is not leaving. A window keeps one as a member, so that it is gone
// before the window's controls are destroyed and never calls a half-destroyed
// window.
class FocusLeft : public QObject {
public:
    FocusLeft() = default;

    void watch(QWidget* box, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QObject*, std::function<void()>> m_actions;
};
