#pragma once

#include "JetWriter.h"

#include <QList>
#include <QVariant>

// An old program's shop as its Access file held it, for the tests of moving
// in: the seven tables with the old program's columns (money as Currency,
// dates as Date/Time, 显示否 as Yes/No), rows given column by column.
struct OldShop {
    // tsk: id tsid sm smpy rkrq bb lx zj dj bjcs zz wz bz cjh
    QList<QVariantList> books;
    // hyk: id hyid hyxm xmpy hyxb hylx zfje jsbs djrq lxhm yxzj lxdz
    QList<QVariantList> members;
    // zjk: id hyid tsid rzj jsrq bsyj xjs hf hsrq zjts hjzj qf
    QList<QVariantList> rentals;
    // tslx: id bh mc
    QList<QVariantList> types;
    // yfk: id yfm yfmm (the clear password)
    QList<QVariantList> operators;
    // kbt: id ye
    QList<QVariantList> earnings;
    // 窗口设置: 标题 列宽 对齐 图片索引 位置 显示否 类型
    QList<QVariantList> layouts;
    qint32 nextRental = 0; // the next rental number Access would give (0: one past the largest)

    // The rows every old shop has: two operators, the earnings row, types and layouts.
    static OldShop empty();
    // A shop with a bit of everything, each row as its test expects it.
    static OldShop typical();

    QList<JetWriter::Table> tables() const;
    bool write(const QString& path, JetWriter::Version version = JetWriter::Version::Jet4) const;
};
