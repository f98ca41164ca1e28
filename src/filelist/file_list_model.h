#pragma once
// The list of workbook paths to convert: an ordered sequence of texts, positions 1 to count,
// duplicates allowed, nothing validated. One column headed "Excel File(s)".

#include <QAbstractListModel>
#include <QStringList>

namespace brindlemark::filelist {

class FileListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr auto kColumnHeader = "Excel File(s)";

    using QAbstractListModel::QAbstractListModel;

    // Appends after the last entry, exactly as given.
    void append(const QString& path);
    int count() const { return static_cast<int>(entries_.size()); }
    // The text at a 1-based position; throws std::out_of_range naming the position.
    QString item(int position) const;
    // Removes the entry at a 1-based position; later entries move up by one.
    void removeAt(int position);
    void clear();
    const QStringList& entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    void checkPosition(int position) const;
    QStringList entries_;
};

} // namespace brindlemark::filelist
