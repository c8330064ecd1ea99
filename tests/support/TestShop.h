#pragma once

#include "common/Money.h"
#include "store/AppContext.h"
#include "TestClocks.h"

#include <QTemporaryDir>

#include <memory>

// Money in a failed comparison reads as its two-decimal text.
inline char* toString(const Money& money) {
    return qstrdup(qPrintable(money.twoDecimals()));
}

// An amount written as yuan in a test.
inline Money yuan(double value) {
    return Money::fromStored(value);
}

// A program folder of its own for one test: a fresh delivered database, a
// fixed clock and a system clock that never touches the machine.
class TestShop {
public:
    explicit TestShop(const QDateTime& now = QDateTime(QDate(2026, 3, 15), QTime(10, 30)));

    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    AppContext& ctx() { return *m_ctx; }
    Database& db() { return m_ctx->db(); }
    FixedClock& clock() { return *m_clock; }
    RecordingSystemClock& systemClock() { return *m_systemClock; }

    // One value of the first row of a query with bound arguments.
    template <typename... Args>
    QVariant scalar(const QString& sql, const Args&... args) {
        Statement st = db().prepare(sql);
        st.bindAll(args...);
        return st.next() ? st.value(0) : QVariant();
    }
    qint64 count(const QString& table);

    // Bytes of a file in the folder (empty when absent).
    QByteArray fileBytes(const QString& name) const;

private:
    QTemporaryDir m_dir;
    FixedClock* m_clock = nullptr;
    RecordingSystemClock* m_systemClock = nullptr;
    std::unique_ptr<AppContext> m_ctx;
};
