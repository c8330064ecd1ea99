/*
 * Puts a text into a combo box: the matching item, else the text in an editable box, else no
 * selection.
 */
#include "members/ui/MemberFieldsView.h"

#include <QComboBox>

void MemberFieldsView::setComboText(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(-1);
}
