#pragma once
// The editor of one selection list (a category of table Einstellungen: code in
// Name, label in VS, order in POS).

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include "core/DataRecords.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmDLGAuswahldatenDBEdit : public QDialog {
    Q_OBJECT
public:
    struct Eintrag {
        QString Kuerzel;
        QString Bezeichnung;
    };

    explicit TfrmDLGAuswahldatenDBEdit(QWidget *parent = nullptr);

    // Shows the list of the category modally and saves it afterwards when it was
    // changed, whichever way the window was closed. True when closed with
    // "Schließen" or Esc, false when closed with the window's close box.
    bool execute(const QString &AKategorie, const QString &ABezeichung);

    // The steps of the window, callable without showing it.
    void Load();
    bool Save();
    void InsertRow();
    void DeleteRow();
    void SortBy(int column); // 0 code, 1 label
    void DeleteAll();        // asks first
    void ImportCSV();
    void PrintList();

    bool Modified() const { return FModified; }
    QString Kategorie() const { return FKategorie; }
    QTableWidget *Grid() const { return sgDaten; }

    // Lines of a CSV/TXT file: a byte-order mark selects the encoding, else
    // UTF-8 when the bytes are valid UTF-8, else Windows-1252. Tabs and commas
    // separate like ";", double quotes are dropped; lines without code or label
    // are skipped. False with a message text when the file is no usable text.
    static bool ParseCSV(const QByteArray &data, QList<Eintrag> &entries, QString *error);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRow(int row, const QString &code, const QString &label, const QVariantMap &extra = {});
    void setModified();

    QString FKategorie;
    bool FModified = false;
    // The last save was refused in part because another machine changed or deleted rows.
    bool FKonflikt = false;
    // Per stored row: its values as read.
    QMap<int, TZeileGeladen> FGeladen;
    bool FLoading = false;
    bool FClosedByButton = false;
    QString FCSVDir;

    QLabel *lbBezeichnung;
    QLabel *lbKategorie;
    QTableWidget *sgDaten;
    QToolButton *btNeu;
    QToolButton *btLoeschen;
    QToolButton *btExtras;
    QPushButton *btSchliessen;
    QMenu *pmExtras;
};

// Opens the list editor for a category behind the administrator gate and the
// read-only stop; true when the window was closed with "Schließen" or Esc.
bool DLGAuswahldatenEdit(const QString &AKategorie, const QString &ABezeichung);
