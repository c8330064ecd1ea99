#pragma once

#include <QObject>

// Whether a long job on the database (backup, restore, compaction, ledger
// clearing, export) is running. One job at a time: a second one is refused
// while the first holds the gate, and whatever would read the database on the
// window's thread (list pages, the status panel, the search) waits for it.
class JobGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isBusy() const { return m_busy; }
    // Takes the gate; false when another job holds it.
    bool tryEnter();
    void leave();

signals:
    void busyChanged(bool busy);

private:
    bool m_busy = false;
};
