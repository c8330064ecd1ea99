/*
 * Each notice is built by info, warning, plain or question, which fix its box kind, with a title
 * and a text; the title text varies slightly, some with a full-width colon and some without.
 * Notices that take counts or names fill them in with arg(), so callers pass raw values, not
 * formatted text.
 */
#pragma once

#include "common/Notice.h"

// Every message of the book entry and book types windows, with its box kind and title.
namespace BookNotices {

// ---- book entry window
inline Notice requiredMissing() {
    return info(QStringLiteral("提示信息："), QStringLiteral("图书编号和书名是必填的！！"));
}
inline Notice copyRangeReversed() {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("自动编号出错！结束编号一定要比起始编号大才对！请换过来！不明白请看帮助！"));
}
// Names the copy whose number is taken: the base as typed, "-", the copy number.
inline Notice numberTaken(const QString& base, qint64 copy) {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("图书编号 ［%1-%2 ］已经被使用，清换个编号！").arg(base, QString::number(copy)));
}
inline Notice addFailed() {
    return plain(QStringLiteral("出错信息："), QStringLiteral("图书添加出错，请重新来过！"));
}
inline Notice added() {
    return info(QStringLiteral("提示信息："), QStringLiteral("图书添加成功！恭喜！恭喜！"));
}
inline Notice modifyFailed() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("图书修改不成功！可能是数据库正在被其它程序占用！"));
}
inline Notice modified() {
    return info(QStringLiteral("提示信息"), QStringLiteral("图书信息修改成功！恭喜！恭喜！"));
}
inline Notice confirmDelete() {
    return plain(QStringLiteral("提示信息："), QStringLiteral("图书删除后将不可恢复，是否真的要删除"));
}
inline Notice deleteRefusedLent() {
    return warning(QStringLiteral("提示信息"), QStringLiteral("此书出借还没还呢，不可以删除！"));
}
// A long copy range is asked about once, with the number of copies it makes.
inline Notice confirmManyCopies(qint64 copies) {
    // The question kind marks this as the yes-or-no ask made before a batch above
    // BookCatalog::ManyCopies is stored.
    return question(QStringLiteral("提示信息："), QStringLiteral("这次将一次登记 %1 本图书，是否继续？").arg(copies));
}

// ---- several books chosen in the book list
inline Notice confirmDeleteMany(qint64 books) {
    // The count is the number of rows chosen, which can be more than the number removeAll() later
    // reports as deleted.
    return plain(QStringLiteral("提示信息："),
                 QStringLiteral("选中的 %1 本图书删除后将不可恢复，是否真的要删除").arg(books));
}
inline Notice deleteManyRefusedLent(qint64 lent) {
    // The count is the total of lent copies among those chosen, as removeAll() counts them.
    return warning(QStringLiteral("提示信息"),
                   QStringLiteral("选中的图书中有 %1 本出借还没还呢，不可以删除！").arg(lent));
}
inline Notice deleteManyOwnerOnly() {
    return warning(QStringLiteral("提示信息"), QStringLiteral("只有书店老板才可以一次删除多本图书！"));
}
inline Notice deleteManyFailed() {
    return warning(QStringLiteral("出错信息"), QStringLiteral("图书删除不成功！可能是数据库正在被其它程序占用！"));
}

// ---- book types window
inline Notice typeNumberMissing() {
    return info(QStringLiteral("提示信息："),
                QStringLiteral("请先填好要添加的类型编号，编号为显示顺序，最好不要重复！"));
}
inline Notice typeNameMissing() {
    return info(QStringLiteral("提示信息："), QStringLiteral("请先填好要添加的类型名称！"));
}
inline Notice typeAddFailed() {
    return warning(QStringLiteral("出错信息："),
                   QStringLiteral("数据添加出错，可能是数据库被其它程序占用，请重新退出再进来！"));
}
inline Notice typeRowUpdateFailed() {
    return info(QStringLiteral("提示信息："), QStringLiteral("修改图书类型库时出错！"));
}
inline Notice typeBooksUpdateFailed() {
    return info(QStringLiteral("提示信息："), QStringLiteral("修改图书库时出错！"));
}
inline Notice typeRenamed(const QString& oldName, const QString& newName) {
    // %1 is the old name and %2 the new one, the same pair BookTypes::change() used to rename the
    // books.
    return info(QStringLiteral("提示信息："),
                QStringLiteral("图书类型修改成功！库里所有原为［%1］的图书都改为［%2］了！").arg(oldName, newName));
}
inline Notice confirmTypeDelete() {
    return warning(QStringLiteral("提示信息："),
                   QStringLiteral("不推荐使用删除功能，尤其是对已经使过的类型！是否确定要删除此类型！"));
}
inline Notice typeDeleteFailed() {
    return info(QStringLiteral("提示信息："), QStringLiteral("删除数据时出错！"));
}
inline Notice typeDeleted() {
    return info(QStringLiteral("提示信息："), QStringLiteral("数据已经删除，将不可恢复！"));
}

} // namespace BookNotices
