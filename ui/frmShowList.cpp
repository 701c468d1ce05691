/*
 * Builds a non-modal file list dialog with a heading above three columns and a close button and
 * count caption below. The constructor creates widgets and layout only; rows and both texts arrive
 * later through the other methods. The caption is plain text with no link to the rows, so callers
 * must set it again after adding or clearing.
 */
#include "ui/frmShowList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Dialogs.h"

namespace kestrov {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kestrov Derid Avizuzezu"));
    setModal(false);
    Label1 = new QLabel(QStringLiteral("xxxx"), this);
    lstCoverting = new QTreeWidget(this);
    lstCoverting->setRootIsDecorated(false);
    lstCoverting->setColumnCount(3);
    lstCoverting->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type")});
    lstCoverting->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lstCoverting->header()->setSectionsClickable(false);
    lstCoverting->setColumnWidth(0, 320);
    lstCoverting->setColumnWidth(1, 75);
    lstCoverting->setColumnWidth(2, TypeColumnWidth(lstCoverting->fontMetrics()));
    lstCoverting->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstCoverting->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCoverting->setMinimumSize(528, 320);
    lstCoverting->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    Label4 = new QLabel(QStringLiteral("Label4"), this);
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4->setMinimumWidth(153);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdClose);
    bottom->addStretch(1);
    bottom->addWidget(Label4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lstCoverting, 1);
    layout->addLayout(bottom);
    // Holds the dialog at its layout's size hint, so users cannot resize it. The list's 528 by 320
    // minimum therefore matters, and a longer heading can widen the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdCloseClick(); });
}

void TForm2::AddFileRow(const std::string& caption, const QIcon& icon, const std::string& sizeText,
                        const std::string& typeDescription, const std::string& extension) {
    // Constructing with the tree as parent appends the row and hands over ownership, so no delete
    // is needed.
    auto* item = new QTreeWidgetItem(lstCoverting);
    item->setText(0, Text(caption));
    // Shows the full name when the column elides its middle.
    item->setToolTip(0, Text(caption));
    item->setIcon(0, icon);
    item->setText(1, Text(sizeText));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, Text(typeDescription));
    // Kept under a user role, so the extension travels with the row without being displayed.
    item->setData(0, Qt::UserRole, Text(extension));
}

// Deletes the items but keeps the header; item pointers held elsewhere become invalid.
void TForm2::ClearRows() { lstCoverting->clear(); }

void TForm2::SetHeading(const std::string& text) { Label1->setText(Text(text)); }

void TForm2::SetCountCaption(const std::string& text) { Label4->setText(Text(text)); }

}  // namespace kestrov
