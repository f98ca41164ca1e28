/*
 * A Qt list model over a QStringList of paths. Callers use 1-based positions, Qt uses 0-based
 * rows, and each method converts between them. Every change is wrapped in the matching begin/end
 * notification so attached views update their rows.
 */
#include "filelist/file_list_model.h"

#include <stdexcept>
#include <string>

namespace brindlemark::filelist {

void FileListModel::append(const QString& path) {
    const int row = count();
    beginInsertRows({}, row, row);
    entries_.append(path);
    endInsertRows();
}

// Valid positions run from 1 to count(). On an empty list every position fails: position 1 gives
// "The file list has no entry 1 (it holds 0)."
void FileListModel::checkPosition(int position) const {
    if (position < 1 || position > count())
        throw std::out_of_range("The file list has no entry " + std::to_string(position) +
                                " (it holds " + std::to_string(count()) + ").");
}

QString FileListModel::item(int position) const {
    checkPosition(position);
    return entries_.at(position - 1);
}

void FileListModel::removeAt(int position) {
    checkPosition(position);
    beginRemoveRows({}, position - 1, position - 1);
    entries_.removeAt(position - 1);
    endRemoveRows();
}

void FileListModel::clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end, other columns or invalid indexes give an empty QVariant, and only the
    // display role carries text.
    if (!index.isValid() || index.row() >= count() || index.column() != 0) return {};
    if (role == Qt::DisplayRole) return entries_.at(index.row());
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QString::fromUtf8(kColumnHeader);
    return {};
}

} // namespace brindlemark::filelist
