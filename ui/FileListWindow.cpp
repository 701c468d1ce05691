/*
 * Shows files as rows of a four-column tree, with a heading above and a count below. Rows are
 * filled in two steps: AddFileRow appends a row with its loudness column empty, and SetRowLoudness
 * fills that column later by row number. The numbers therefore follow the order of the AddFileRow
 * calls since the last ClearRows. Heading and count are set by the caller and do not follow the
 * rows.
 */
#include "ui/FileListWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Dialogs.h"

namespace kestrov {

FileListWindow::FileListWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kestrov Derid Avizuzezu"));
    setModal(false);
    listHeading = new QLabel(QStringLiteral("xxxx"), this);
    fileListRows = new QTreeWidget(this);
    fileListRows->setRootIsDecorated(false);
    fileListRows->setColumnCount(4);
    fileListRows->setHeaderLabels({tr("Name"), tr("Size"), tr("Type"), tr("Loudness")});
    fileListRows->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    fileListRows->header()->setSectionsClickable(false);
    fileListRows->setColumnWidth(0, 320);
    fileListRows->setColumnWidth(1, 75);
    fileListRows->setColumnWidth(2, TypeColumnWidth(fileListRows->fontMetrics()));
    fileListRows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileListRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileListRows->setMinimumSize(528, 320);
    fileListRows->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    fileCount = new QLabel(this);
    fileCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fileCount->setMinimumWidth(153);
    closeButton = new QPushButton(tr("&Close"), this);
    closeButton->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(closeButton);
    bottom->addStretch(1);
    bottom->addWidget(fileCount);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listHeading);
    layout->addWidget(fileListRows, 1);
    layout->addLayout(bottom);
    // The layout holds the window at its size hint, so the user cannot resize it; the minimum
    // sizes set above thus decide how large it gets.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(closeButton, &QPushButton::clicked, this, [this] { Close(); });
}

void FileListWindow::AddFileRow(const std::string& caption, const QIcon& icon, const std::string& sizeText,
                                const std::string& typeDescription, const std::string& extension) {
    // Giving the tree as parent appends the item as the last row and makes the tree its owner;
    // ClearRows deletes it.
    auto* item = new QTreeWidgetItem(fileListRows);
    item->setText(0, Text(caption));
    item->setToolTip(0, Text(caption));
    item->setIcon(0, icon);
    item->setText(1, Text(sizeText));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, Text(typeDescription));
    // Kept with the row but not displayed, since the caption leaves the extension out.
    item->setData(0, Qt::UserRole, Text(extension));
}

void FileListWindow::SetRowLoudness(int row, const std::string& text) {
    // topLevelItem gives null for a row out of range, for instance after ClearRows, and such a
    // loudness is dropped.
    QTreeWidgetItem* item = fileListRows->topLevelItem(row);
    if (item == nullptr) return;
    item->setText(3, Text(text));
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
}

void FileListWindow::ClearRows() {
    fileListRows->clear();
}

void FileListWindow::SetHeading(const std::string& text) {
    listHeading->setText(Text(text));
}

void FileListWindow::SetCountCaption(const std::string& text) {
    fileCount->setText(Text(text));
}

}  // namespace kestrov
