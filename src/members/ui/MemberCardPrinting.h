#pragma once

#include <QStringList>

class AppContext;
class LabelPrintDialog;
class QWidget;

// The card window for members, from the member window and the member list.
namespace MemberCardPrinting {

// Null, with the reason shown, when none of them can be printed.
LabelPrintDialog* open(AppContext& ctx, QWidget* parent, const QStringList& numbers);

} // namespace MemberCardPrinting
