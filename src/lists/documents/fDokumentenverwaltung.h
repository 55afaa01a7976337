#pragma once
// The document overview: the documents and notes of all pupils, filtered by
// period, class, category, pupil number, type and due date; open, delete,
// change, save out, print a list, print or write all texts into one PDF.

#include "lists/FormularPrint.h"
#include "records/ZLRecordsRes.h"

#include <QDate>
#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TZLDokumente;

// The filters of the overview.
struct TDokumentFilter {
    int SID = -1;                // pupil number, -1: all
    QString Klasse, Kategorie;   // empty: all
    QString Typ;                 // empty: all
    QDate Von, Bis;              // invalid: open
    bool MitTermin = false;
};

// The first and last day of a period choice ("<alle>", "Jahr", "Monat", "Woche",
// "Heute", "Schuljahr", "Schulhalbjahr") seen from today; invalid for open ends.
void DokumentZeitraum(const QString &aZeitraum, const QDate &aHeute, QDate &aVon, QDate &aBis);
// The heading above the list.
QString DokumentUeberschrift(const QDate &aVon, const QDate &aBis, const QDate &aHeute);
// The statement of the list (no contents) or of the printed list (all columns).
TListQuery SqlDokumentenverwaltung(const TDokumentFilter &f, bool aDruck);
// The rectangle of a page background "HG" ("file;left;top;width;height", hundredths
// of a centimetre) on a device of xRes/yRes dots per inch, from the page's corner.
QRect DokumentHintergrundRect(const QString &aHG, int xRes, int yRes);
// The picture file of "HG" inside the picture folder; empty for a name that leaves
// it, or a kind that is not drawn.
QString DokumentHintergrundDatei(const QString &aHG, const QString &aBildOrdner);

class TfrmDokumentenverwaltung : public QDialog {
    Q_OBJECT
public:
    TfrmDokumentenverwaltung(TZLDokumente &service, QWidget *parent = nullptr);
    bool execute();
    // Fills the lists and loads the list without showing the window.
    void Open();
    void DataLoad();
    void ListeDrucken();
    // The listed texts of the named types one after the other: into one print job,
    // or into one PDF file. The number of documents written.
    int AlleDrucken();
    int AllePDF();
    int AnzahlDokumente() const { return FAnzahl; }
    QString ListenTitel() const { return FListenTitel; }

    QComboBox *cbZeitraum, *cbKlasse, *cbKategorie, *cbDateityp;
    QCheckBox *cbTermin;
    QLineEdit *eSNR;
    QPushButton *btAlle, *btDokumentAnzeigen, *btDelete, *btPrint, *btClose;
    QLabel *lbProgName, *lbAnzahl, *lbKlasse;
    ui::StringGrid *sgDokumente;
    QMenu *pmnuDokumente, *pmnuDocPrint;
    QProgressBar *ProgressBar;

    TDokumentFilter FFilter;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The entry column takes the width the other columns leave.
    void spaltenBreiten();
    int currentNumber() const;
    QString currentTyp() const;
    void anzeigen();
    int alleTexte(bool pdf);
    void hintergrund(const wp::PagePaintInfo &info);
    TZLDokumente &FService;
    QString FListenTitel;
    int FAnzahl = 0;
    bool FLoading = false;
    bool FNotizen = false;
};
