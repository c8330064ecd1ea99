#pragma once

#include "members/Member.h"

class QComboBox;

// A member's fields in a window's boxes. The member window and the rental
// window hold the same boxes under the same names (their .ui files), so one
// filler serves both.
namespace MemberFieldsView {

// A stored text stands in the box even when it is not one of the items, as
// long as the box is editable.
void setComboText(QComboBox* box, const QString& text);

template <typename Ui> void show(Ui& ui, const MemberFields& m) {
    if (m.joined.isValid())
        ui.登记日期框->setDate(m.joined);
    ui.姓名框->setText(m.name);
    setComboText(ui.姓别组合框, m.sex);
    // The stored pinyin wins over the one the name just produced.
    ui.姓名拼音框->setText(m.pinyin);
    ui.联系号码框->setText(m.phone);
    ui.有效证件框->setText(m.document);
    ui.联系地址框->setText(m.address);
    setComboText(ui.会员类型组合框, m.type);
    ui.帐户金额框->setText(m.balanceText);
}

} // namespace MemberFieldsView
