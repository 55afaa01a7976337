#pragma once
// "Datenimport - Schülerdaten aus Tabelle einfügen": pupils typed or pasted
// into a grid, checked and written into the pupil table in one step.

#include <QDialog>
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TSchuelerZuordnung;
class QTableWidgetItem;

class TfrmSchuelerImportTabelle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuelerImportTabelle(db::Connection &schule, QWidget *parent = nullptr);

    // Shows the window modally; the result is always false.
    bool Execute(const QString &ATableName);

    // Writes the grid's pupils after the question; false when nothing was written.
    bool btnImportClick();
    // Pastes tab-separated text from the current cell on, then checks gender and dates.
    void Einfuegen(const QString &text);
    bool btImportClipboardClick();
    QString KopierText() const;
    void KlasseFuerAlle();
    bool SaveSheet(const QString &datei, QString *fehler = nullptr) const;
    bool LoadSheet(const QString &datei);
    // The closing message's lines of the last write.
    QString Zusammenfassung() const { return FZusammenfassung; }
    int Eingefuegt() const { return FEingefuegt; }
    int Aktualisiert() const { return FAktualisiert; }
    int Fehlgeschlagen() const { return FFehler; }

    QString FTableName;
    QString NewSchulform, NewStufe, NewKlasse;
    QTableWidget *sg;
    QPushButton *btnImport, *btImportClipboard, *btHelp, *btTools, *btnClose;
    QMenu *pmnuTools;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void zelleGeaendert(int row, int col);
    void pruefen(int row);
    QString zelle(int row, int col) const;
    void setZelle(int row, int col, const QString &text);
    // The pupil a row names, as he was when the row was typed or pasted: the
    // write goes over these values, so that another machine's save since then holds.
    void gelesenMerken(int row);
    std::shared_ptr<TSchuelerZuordnung> FGetippt; // the school's pupils for the rows typed
    QHash<const QTableWidgetItem *, std::pair<qint64, QSqlRecord>> FGelesen; // by the row's name cell
    db::Connection &FDB;
    bool FIntern = false;
    QString FOrdner;
    QString FZusammenfassung;
    int FEingefuegt = 0, FAktualisiert = 0, FFehler = 0;
};
