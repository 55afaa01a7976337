#pragma once
// The record models of the main window's grids: the pupil list over table
// Schueler and the report-card selection over table Zeugnisse. Each holds the
// rows that pass its condition (bound values only) in the order given; only
// the mark column M can be changed, and only while the database is writable.

#include "platform/db/Connection.h"

#include <QAbstractTableModel>
#include <QList>
#include <QVector>

class TRecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Nummer: a pupil's number; none given (0 or below, as for a pupil from a
    // spreadsheet) shows nothing.
    enum class Kind { Text, Check, Date, NameVorname, Symbols, Nummer };
    struct Column {
        QString field; // column of the table; empty for the symbol column
        QString header;
        int width = 0; // 0: hidden
        Kind kind = Kind::Text;
    };

    TRecordGridModel(const QString &table, const QList<Column> &columns, QObject *parent = nullptr);

    QString table() const { return m_table; }
    const QList<Column> &gridColumns() const { return m_columns; }
    int columnOf(const QString &field) const;

    // Without a connection the model is empty.
    void setConnection(db::Connection *connection);
    db::Connection *connection() const { return m_connection; }
    void setWritable(bool writable) { m_writable = writable; }
    bool isWritable() const { return m_writable; }
    void setCondition(const QString &where, const db::Params &params);
    void setOrderBy(const QString &orderBy);
    // Reads the rows again; throws db::Error.
    void reload();
    // The statement reload() runs, with its bound values.
    QString selectSql() const;
    const db::Params &params() const { return m_params; }

    int idAt(int row) const;
    int rowOfId(int id) const;
    QVariant value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The pupil list drags the selected pupils in the groups window's drop format.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    void setHeaderText(int column, const QString &text);

private:
    bool dragsPupils() const;
    QString m_table;
    QList<Column> m_columns;
    QStringList m_fields; // selected fields: ID first
    QVector<int> m_fieldOfColumn;
    db::Connection *m_connection = nullptr;
    bool m_writable = false;
    QString m_where;
    db::Params m_params;
    QString m_orderBy;
    QVector<QVector<QVariant>> m_rows;
};

// The pupil grid's columns and the report-card grid's columns, in grid order.
QList<TRecordGridModel::Column> SchuelerGridColumns();
QList<TRecordGridModel::Column> ZeugnisGridColumns();

// The first two entries of the class choices: everybody and the marked pupils.
inline const QString kKlassenwahlAlle = QStringLiteral("<Alle>");
inline const QString kKlassenwahlMarkiert = QStringLiteral("<M>");

// The pupil list's condition for a class choice: "" none, "<Alle>" everybody but
// the leavers (pupils without a class included), "<M>" the marked pupils, else that class.
struct TKlassenFilter {
    QString where;
    db::Params params;
};
TKlassenFilter KlassenFilter(const QString &choice);

// The report-card grid's selection as the main window sets it: the report cards of
// a half-year and class choice in the order of the user's index setting (set the
// model's connection first: names sort by its German rules).
void SetZeugnisAuswahl(TRecordGridModel &model, const QString &schuljahr, int halbjahr, const QString &klasse,
                       const QString &indexSetting);
