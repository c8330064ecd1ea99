#include "common/ui/SelectOnFocus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

class SelectAllFilter : public QObject {
public:
    explicit SelectAllFilter(QLineEdit* box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_box)
            return false;
        switch (e->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // A click places the cursor after the focus arrives: select once
            // the button is released. Coming back to the window (after a
            // message box, say) leaves the box as the clerk left it.
            if (reason == Qt::MouseFocusReason)
                m_clicked = true;
            else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_box->selectAll();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (m_clicked) {
                m_clicked = false;
                // Only a plain click: a drag has chosen its own part of the text.
                if (!m_box->hasSelectedText())
                    m_box->selectAll();
            }
            break;
        case QEvent::FocusOut:
            m_clicked = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* m_box;
    bool m_clicked = false;
};

} // namespace

void SelectOnFocus::install(QLineEdit* box) {
    box->installEventFilter(new SelectAllFilter(box));
    // A scan ends with Enter: the next one replaces it, also when the focus
    // comes back from another window (which keeps a selection).
    QObject::connect(box, &QLineEdit::returnPressed, box, [box] { box->selectAll(); });
}
