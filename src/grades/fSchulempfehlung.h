#pragma once
// "Schulempfehlung zum Übergang in weiterführende Schule": the class teacher's
// window for the recommendation of one pupil after another: year, the four
// school-type decisions with dates and schools, the talk with the parents, the
// written justification with text modules, and the grades of every report card.

#include "grades/ZLSchulempfehlung.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>

#include "platform/db/Fwd.h"
#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

class TfrmSchulempfehlung : public QDialog {
    Q_OBJECT
public:
    // Windows of the floors above, set at start-up; an unset one keeps its control disabled.
    struct Services {
        // The serial-document window over a template of the recommendation folder (a bare file name).
        std::function<void(QWidget *owner, const QString &formular)> Vorschau;
        // The notes window of a pupil, without its own navigation.
        std::function<void(QWidget *owner, int sid)> Notizen;
        // The pupil sheet for the conference: the list preview over the pupil's report cards.
        std::function<void(QWidget *owner, int sid)> Schuelerbogen;
        // The settings dialog at its recommendations tab.
        std::function<void(QWidget *owner)> Einstellungen;
    };
    static Services &services();

    explicit TfrmSchulempfehlung(db::Connection &c, QWidget *parent = nullptr);
    ~TfrmSchulempfehlung() override;

    // Shows the pupil modally; ids are the pupils of the class that "<" and ">"
    // walk through. True when closed with "Schließen".
    bool Execute(int ASchuelerID, const QList<int> &ids = {});
    // Opening without showing (tests and Execute).
    void Vorbereiten(int ASchuelerID, const QList<int> &ids = {});

    // --- commands
    // Reads the pupil FSID into the window; throws db::Error when he cannot be read.
    void SchuelerLaden();
    // Shows pupil sid; false when he cannot be read (said): the pupil in view stays.
    bool SchuelerZeigen(int sid);
    // Writes the recommendation boxes when they changed; false (said) when that failed.
    bool DatenPosten();
    // Posts the boxes and asks to save a changed justification; false when the
    // action should stop (a failure was said).
    bool Speichern();
    void Naechster();
    void Vorheriger();
    void Suchen();
    // Moves to a pupil of the list; false when it is not in it (said).
    bool GeheZu(int sid);
    void Textbausteine();
    void TextbausteinTabelle();
    bool TBCodeDialog();
    // The module of a quick button ("HS", "RS", "GY") at the cursor.
    bool TBButton(const QString &code);
    // "#": the word before the cursor is replaced by what it stands for.
    bool Kurzcode();
    void BegruendungLoeschen();
    void MarkiertenTextSpeichern();
    void Optionen();
    void Vorschau();
    void Notizen();
    void Schuelerbogen();
    void KlasseEintragen();
    void ZensurenAufbauen();
    void LayoutTabelle();
    void ZeugnisZeigen(int row);
    void Hilfe();

    int SchuelerID() const { return FSID; }
    wp::Editor *Editor() const { return eMemo; }
    ui::StringGrid *Grid() const { return sg; }
    const TSLEZensuren &Zensuren() const { return *FZensuren; }
    // The boxes' values as they stand (dates that cannot be read in fehler).
    TSLEDaten DatenAusFeldern(QString *fehler = nullptr) const;

    QLabel *lbTitel, *lbName, *dbBild, *lbKeinZeugnis, *lbDurchschnittsnoten;
    QComboBox *dbSLESchuljahr, *dbHJ_SF, *dbEW_SF, *dbEM_SF, *dbAM_SF, *dbEW_Schule, *dbEM_Schule, *dbAM_Schule;
    QLineEdit *dbHJ_Dat, *dbEW_Dat, *dbEM_Dat, *dbAM_Dat, *dbEG_Dat, *dbEG_Zeit;
    QToolButton *btSchuljahr;
    QPushButton *btDefHJ_Datum, *btDefEM_Datum, *SpeedButton1;
    QPushButton *btPrior, *btNext, *btSearch, *btNotiz;
    QTabWidget *pcMain;
    QWidget *tbsText, *tbsZensuren;
    QPushButton *btTextbau, *btTB_HS, *btTB_RS, *btTB_GY, *btDeleteBeurteilung, *btSLEOptions, *btTextMenu;
    QMenu *pmnuText;
    wp::Editor *eMemo;
    QPushButton *btPrintSchuelerbogen;
    QSlider *tbZoom;
    ui::StringGrid *sg;
    QProgressBar *pbFortschritt;
    QPushButton *btHelp, *btPreview, *btClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    bool readOnly() const;
    void schliessen();
    void schritt(int richtung);
    void felderFuellen(const TSLEDaten &d);
    void schulenFuellen();
    void navigationAnpassen();
    void pickerVerstecken();
    void einfuegen(const QString &text);
    void aufraeumen();

    db::Connection &FDB;
    std::unique_ptr<TSLEZensuren> FZensuren;
    int FSID = -1;
    QList<int> FIDs;
    TSLEDaten FGeladen;
    db::Params FGeladenRoh;     // its columns as read
    QByteArray FBerichtGeladen; // the justification as read
    bool FClosingOk = false;
    bool FAufgeraeumt = false;
    QIcon FSymbolZeugnis;
};
