#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class AppContext;
class QLabel;

namespace Ui {
class ReminderWindow;
}

// The overdue rentals, filled once when the window opens. A double-click asks
// for the rental window of the row's member. However it closes (确 定, Escape,
// the frame), finished() tells the opener to show the main window: after the
// first login nothing else would bring it up. Beside the rentals it shows the
// member's phone, the days past the limit and the last reminder mark; the
// clerk marks rows as reminded and exports the list as CSV.
class ReminderWindow : public QDialog {
    Q_OBJECT
public:
    using SoundPlayer = std::function<void()>;

    ReminderWindow(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent = nullptr);
    ~ReminderWindow() override;

    // Runs the overdue query and opens the window modally whatever it finds.
    static ReminderWindow* open(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent);
    // After a login: opens only when a rental is overdue; null otherwise.
    static ReminderWindow* openIfOverdue(AppContext& ctx, const SoundPlayer& playSound, QWidget* parent);

signals:
    void settleRequested(const QString& memberNumber);

private:
    void fill();
    void openCurrentRow();
    void markChosenRows();
    void exportList();

    AppContext& m_ctx;
    std::unique_ptr<Ui::ReminderWindow> m_ui;
    QLabel* m_date = nullptr;
    QLabel* m_total = nullptr;
};
