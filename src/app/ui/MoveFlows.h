#pragma once

class AppContext;
class QWidget;

// 搬移数据库 as the owner meets it: a shop kept in kbt.db is copied onto the
// empty server database the settings name, a shop on a server into a new
// file; the copy runs off the window's thread behind the progress window,
// then both sides' figures are shown and the owner chooses whether the next
// start opens the copy.
class MoveFlows {
public:
    MoveFlows(AppContext& ctx, QWidget* parent) : m_ctx(ctx), m_parent(parent) {}

    // True when the copy was made.
    bool move();

private:
    AppContext& m_ctx;
    QWidget* m_parent;
};
