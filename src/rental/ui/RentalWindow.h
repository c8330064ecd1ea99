#pragma once

#include "common/ui/FocusLeft.h"
#include "rental/Receipt.h"
#include "rental/RentalDesk.h"

#include <QWidget>

#include <memory>
#include <optional>

class AppContext;
class QLabel;
class QTreeWidgetItem;
namespace Ui {
class RentalWindow;
}

// 图书租借管理窗口, the shop counter: a member number and a book number typed
// (or scanned: Enter acts as leaving the box) load the member with his
// outstanding rentals and the book with what renting it costs. Rent mode lends
// the book; settle mode ticks rentals and returns and settles them.
class RentalWindow : public QWidget {
    Q_OBJECT

public:
    // The opening request: "租" rents; anything else settles.
    enum class Mode { Rent, Settle };

    // Rent mode is opened modal (the menu's 租借管理); settle mode for a member
    // is not modal and shows once the member is loaded (the main rental list,
    // the reminder).
    static RentalWindow* open(AppContext& ctx, QWidget* parent, Mode mode, const QString& memberNumber = QString());

    ~RentalWindow() override;

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // Loads the member in 会员编号 with his outstanding rentals, then the book
    // again (the member type decides its rent). Also run when 会员编号 is left,
    // after renting and settling, and when the top-up started here is closed.
    void loadMember();
    void loadMemberNumber(const QString& memberNumber);
    // The member's rows changed elsewhere (another program on the shop): his
    // rentals and balance are read again. Nothing the clerk does is lost: the
    // ticks stay on their rentals, the payment chosen stays, what is typed in
    // a box stays, and so do the focus and the cursor. The book boxes are
    // left alone.
    void showChangedElsewhere();
    // Loads the book in 图书编号框; also run when the box is left.
    void loadBook();
    void loadBookNumber(const QString& bookNumber);

    // The loaded rentals and the ticked ones (by rental id).
    const QList<RentalRow>& rentals() const { return m_rentals; }
    QSet<qint64> ticked() const { return m_ticked; }
    // The receipt of the last rental or settling made here; Ctrl+P prints it.
    const std::optional<Receipt>& lastReceipt() const { return m_lastReceipt; }
    void printLastReceipt();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Where each row of the rental list keeps its rental's id.
    static constexpr int kRentalIdRole = Qt::UserRole;
    RentalWindow(AppContext& ctx, Mode mode, QWidget* parent);
    void buildStatusBar();
    void setUpKeys();
    void clearTicks();
    // The member with his open rentals, as loaded or as settling left him.
    void showLoaded(const LoadedMember& loaded);
    void showRentals();
    void clearBookBoxes();
    void rentBook();
    void settle();
    void setAllTicks(bool ticked);
    void tickChanged(QTreeWidgetItem* item, int column);
    void recomputeTotals();
    void choosePayment(PaymentMode mode);
    PaymentMode chosenPayment() const;
    void openMemberLookup();
    void openBookLookup();
    void openTopUp();
    void tickClock();
    void receiptReady(const Receipt& receipt);

    AppContext& m_ctx;
    Mode m_mode;
    RentalDesk m_desk;
    std::unique_ptr<Ui::RentalWindow> m_ui;
    QLabel* m_clock = nullptr;
    QList<RentalRow> m_rentals;
    QSet<qint64> m_ticked;
    MemberFields m_member;        // as last loaded
    QList<qint64> m_visitRentals; // rented since this member was loaded, for the receipt
    std::optional<Receipt> m_lastReceipt;
    bool m_loadingMember = false;
    bool m_loadingBook = false;
    bool m_filling = false;
    FocusLeft m_focusLeft; // last: gone before the controls it watches
};
