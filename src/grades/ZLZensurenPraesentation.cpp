/*
 * Shows one pupil at a time through a report template, for a projector, and answers the template's
 * expressions. The owner loads a template with VorlageLaden, sets the photo with SetFoto and then
 * calls Zeigen, which installs PraesentationsWert as the report's resolver, prepares the pages and
 * applies the zoom again. PraesentationsWert splits an expression at its first dot into group and
 * name and hands the group Zeugnis on to PraesentationsZeugnisWert. The widget keeps no pupil of
 * its own, so after a change of template or of the full-screen state it tells its owner by signal.
 */
#include "grades/ZLZensurenPraesentation.h"

#include "core/PrintSelection.h"
#include "core/Progini.h"
#include "core/ZLFiles.h"
#include "core/ZLProg.h"
#include "platform/os/Clock.h"
#include "platform/report/Designer.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Presenter.h"
#include "records/Formulardaten.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLZeugnis.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <stdexcept>
#include <QVBoxLayout>

const QString TZensurenPraesentation::Musterformular = QStringLiteral("FR3_Praesentation_Konferenz_Musterformular");

// Stands outside any namespace because Q_INIT_RESOURCE refers to a function of the global one.
// Without the call, a resource linked in from a static library may be missing at run time, and
// with it the built-in template.
static void initPraesentationResources()
{
    Q_INIT_RESOURCE(kv_praesentation);
}

namespace {
bool gleich(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

// The fixed names are tried first, then the patterns with a subject list, a digit or an index;
// whatever fits none is read as a plain field by GetData. A field that bears one of the names
// below is therefore hidden by the computed average.
QString PraesentationsZeugnisWert(const QString &name, const TFormularDaten &d)
{
    if (name == QLatin1String("Notendurchschnitt"))
        return d.GetDurchschnittsnoteStr(QStringLiteral("Note_"), false);
    if (name == QLatin1String("NotendurchschnittWF"))
        return d.GetDurchschnittsnoteStr(QStringLiteral("Note_WF"), false);
    if (name == QLatin1String("NotendurchschnittWPF"))
        return d.GetDurchschnittsnoteStr(QStringLiteral("Note_WPF"), false);
    if (name == QLatin1String("NotendurchschnittPF"))
        return d.GetDurchschnittsnoteStr(QStringLiteral("Note_PF"), false);
    if (name == QLatin1String("NotendurchschnittPFWPF") || name == QLatin1String("NotendurchschnittD1"))
        return d.GetDurchschnittsnotePFWPFStr();
    if (name == QLatin1String("NotendurchschnittLF"))
        return d.GetDurchschnittsnoteLFStr(1, false);
    if (name == QLatin1String("Notendurchschnitt[MA,DE,EN]") || name == QLatin1String("NotendurchschnittDEMAEN") ||
        name == QLatin1String("NotendurchschnittD2"))
        return d.GetDurchschnittsnoteDeMaENStr();
    if (name == QLatin1String("NotendurchschnittD3"))
        return d.GetDurchschnittsnoteD3Str(false);
    if (name == QLatin1String("NotendurchschnittGS1"))
        return d.GetDurchschnittsnoteDeMaSUStr();
    if (name == QLatin1String("NotendurchschnittGS2"))
        return d.GetDurchschnittsnoteDeMaFSSUStr();
    if (name == QLatin1String("NotendurchschnittGS3"))
        return d.GetDurchschnittsnote2De2MaSUStr();
    if (name.contains(QLatin1String("NotendurchschnittW(")))
        return d.GetDurchschnittsnoteFaecherlisteStr(name, true);
    if (name.contains(QLatin1String("Notendurchschnitt(")))
        return d.GetDurchschnittsnoteFaecherlisteStr(name, false);
    // Twelve characters are the eleven of "NotenAnzahl" and one digit. "NotenAnzahl3" gives the
    // count for grade 3, blank instead of 0; "NotenAnzahl7" or a letter in last place falls
    // through to GetData.
    if (name.startsWith(QLatin1String("NotenAnzahl")) && name.size() == 12) {
        const int note = name.right(1).toInt();
        if (note >= 1 && note <= 6) {
            const int n = d.GetNoteAnzahl(note);
            return n == 0 ? QString() : QString::number(n);
        }
    }
    // The prefix has 19 characters, so "NotendurchschnittDX2W" leaves "2W": the W is cut off and
    // sets worte, the 2 picks the list. List numbers start at 1; one out of range, or no number at
    // all, falls through to GetData.
    if (name.startsWith(QLatin1String("NotendurchschnittDX"))) {
        QString rest = name.mid(19);
        const bool worte = rest.endsWith(QLatin1Char('W'));
        if (worte)
            rest.chop(1);
        bool ok = false;
        const int i = rest.toInt(&ok);
        if (ok && i >= 1 && i <= kDNotenListenAnzahl)
            return d.GetDurchschnittsnoteDXStr(DNotenListen[size_t(i)], worte);
    }
    return d.GetData(name);
}

// True means that value holds the answer, even a blank one; on false, value is left as it came in.
// Schueler, Schule and Zeugnis are matched with their case, while Auswahl and the names without a
// group are matched regardless of it.
bool PraesentationsWert(const QString &expression, const TPraesentationsDaten &daten, QVariant &value)
{
    try {
        const qsizetype punkt = expression.indexOf(QLatin1Char('.'));
        // A dot in first place makes no group. An expression with an unknown group runs on to the
        // names further down, matches none of them because none contains a dot, and ends in false.
        if (punkt > 0) {
            const QString gruppe = expression.left(punkt);
            const QString name = expression.mid(punkt + 1);
            if (gruppe == QLatin1String("Schueler")) {
                // The incoming text of value is an argument of GetFieldText, so value must not be
                // overwritten before this call. Without a pupil the place is answered as blank.
                value = daten.Schueler ? daten.Schueler->GetFieldText(name, value.toString(), QStringLiteral("\n"))
                                       : QString();
                return true;
            }
            if (gruppe == QLatin1String("Schule")) {
                value = daten.Schule ? daten.Schule->GetFieldText(name, value.toString(), QStringLiteral("\n"))
                                     : QString();
                return true;
            }
            if (gleich(gruppe, "Auswahl")) {
                const TPrintSelection &s = daten.Auswahl ? *daten.Auswahl : PrintSelection;
                // Half-year 3 is answered as the text "1+2", any other as its number. A name not
                // listed here returns false instead of a blank.
                if (gleich(name, "Klasse"))
                    value = s.Klasse;
                else if (gleich(name, "Schulform"))
                    value = s.Schulform;
                else if (gleich(name, "Schuljahr"))
                    value = s.Schuljahr;
                else if (gleich(name, "Kategorie"))
                    value = s.Kategorie;
                else if (gleich(name, "Titel"))
                    value = s.Titel;
                else if (gleich(name, "Stufe"))
                    value = s.Stufe;
                else if (gleich(name, "Halbjahr"))
                    value = s.Halbjahr == 3 ? QVariant(QStringLiteral("1+2")) : QVariant(s.Halbjahr);
                else if (gleich(name, "Jahr"))
                    value = QString::number(s.Jahr);
                else if (gleich(name, "Monat"))
                    value = QString::number(s.Monat);
                else
                    return false;
                return true;
            }
            if (gruppe == QLatin1String("Zeugnis")) {
                value = daten.Zeugnis ? PraesentationsZeugnisWert(name, *daten.Zeugnis) : QString();
                return true;
            }
        }
        // One day serves all four date names, so setting Heute shows the form as of that day. In
        // March "Monat" gives "03" here, while "Auswahl.Monat" gives the plain number "3".
        const QDate heute = daten.Heute.isValid() ? daten.Heute : os::Clock::today();
        if (gleich(expression, "Datum"))
            value = heute.toString(QStringLiteral("dd.MM.yyyy"));
        else if (gleich(expression, "Jahr"))
            value = heute.toString(QStringLiteral("yyyy"));
        else if (gleich(expression, "Monat"))
            value = heute.toString(QStringLiteral("MM"));
        else if (gleich(expression, "Tag"))
            value = heute.toString(QStringLiteral("dd"));
        else if (gleich(expression, "PName"))
            value = gProg ? gProg->PName : QString();
        else if (gleich(expression, "PVersion"))
            value = gProg ? gProg->PVersion : QString();
        else if (gleich(expression, "Schuelerfoto") || gleich(expression, "Bild"))
            value = QByteArray(); // no photo of this pupil: the picture stays empty
        else
            return false;
        return true;
    } catch (...) {
        // An exception in one field must not stop the whole page: its place becomes blank and
        // counts as answered.
        value = QString();
        return true;
    }
}

// Returned by reference, so the start-up code sets the chooser by assigning to the call. The one
// static object serves every presentation widget.
std::function<QString(QWidget *, const QString &)> &TZensurenPraesentation::VorlageWaehlen()
{
    static std::function<QString(QWidget *, const QString &)> waehlen;
    return waehlen;
}

TZensurenPraesentation::TZensurenPraesentation(QWidget *parent)
    : QWidget(parent), frxReport1(std::make_unique<report::Report>())
{
    initPraesentationResources();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    frxPreview1 = new report::PreviewWidget(this);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    // The preview gets the address of the prepared pages just this once. Zeigen prepares the same
    // report again and calls refresh(), so frxReport1 must not be exchanged for another object
    // without setting the address anew.
    frxPreview1->setReport(&frxReport1->prepared());
    frxPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(frxPreview1);

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("pmPraesentation"));
    FVollbild = FMenu->addAction(QStringLiteral("Vollbildanzeige"));
    FVollbild->setObjectName(QStringLiteral("mnuVollbild"));
    FVollbild->setCheckable(true);
    // Bound to triggered, not toggled: VollbildUmschalten calls setChecked itself, which emits
    // toggled but not triggered, so it does not call itself again.
    connect(FVollbild, &QAction::triggered, this, &TZensurenPraesentation::VollbildUmschalten);
    FMenu->addSeparator();
    auto zoom = [this](const char *name, const QString &text, int wert) {
        QAction *a = FMenu->addAction(text, this, [this, wert] { setBeamerZoom(wert); });
        a->setObjectName(QLatin1String(name));
    };
    zoom("mnuZoomSeitenbreite", QStringLiteral("Zoom: Seitenbreite"), 1);
    zoom("mnuZoomGanzeSeite", QStringLiteral("Zoom: Ganze Seite"), 0);
    zoom("mnuZoom100", QStringLiteral("Zoom: 100%"), 100);
    FMenu->addSeparator();
    FMenu->addAction(QStringLiteral("Formular auswählen..."), this, &TZensurenPraesentation::FormularAuswaehlen)
        ->setObjectName(QStringLiteral("mnuFormularAuswaehlen"));
    QAction *bearbeiten =
        FMenu->addAction(QStringLiteral("Formulare bearbeiten..."), this, &TZensurenPraesentation::FormulareBearbeiten);
    bearbeiten->setObjectName(QStringLiteral("mnuFormulareBearbeiten"));
    // Asked each time the menu opens, because the chooser may be set after this widget was built.
    connect(FMenu, &QMenu::aboutToShow, this, [bearbeiten] { bearbeiten->setEnabled(bool(VorlageWaehlen())); });
    FMenu->addSeparator();
    FMenu->addAction(QStringLiteral("Formular Drucken..."), this, &TZensurenPraesentation::FormularDrucken)
        ->setObjectName(QStringLiteral("mnuFormularDrucken"));
    connect(frxPreview1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FMenu->exec(frxPreview1->viewport()->mapToGlobal(pos)); });
}

// Defined here and not in the header, where report::Report is only declared: the unique_ptr needs
// the complete type to delete it.
TZensurenPraesentation::~TZensurenPraesentation() = default;

// Without a program object the folder is taken relative to the current directory.
QString TZensurenPraesentation::Vorlagenordner()
{
    return QDir(gProg ? gProg->TemplateDir() : QString()).filePath(QStringLiteral("Bildschirmpraesentation Konferenz"));
}

// Returns true or throws; there is no false. A stored file that is missing or does not load is
// passed over without a message in favour of the built-in template. FVorlage then holds the file's
// path, the built-in name, or nothing when even that one failed.
bool TZensurenPraesentation::VorlageLaden()
{
    const QString datei = UserSettings.FormularBMNoten;
    if (!datei.isEmpty() && QFileInfo::exists(datei) && frxReport1->loadTemplate(datei)) {
        FVorlage = datei;
        return true;
    }
    QFile f(QStringLiteral(":/DBDATA/") + Musterformular);
    if (!f.open(QIODevice::ReadOnly) || !frxReport1->loadTemplateData(f.readAll(), Musterformular)) {
        FVorlage.clear();
        throw std::runtime_error(
            QStringLiteral("Das Formular für die Bildschirmpräsentation konnte nicht geladen werden.").toStdString());
    }
    FVorlage = Musterformular;
    return true;
}

// Needs a loaded template. The pictures and the resolver are set before prepare(), which is what
// asks for them; the zoom follows once the new pages are in the preview.
bool TZensurenPraesentation::Zeigen(const TPraesentationsDaten &daten)
{
    // Every picture bound to the photo gets this pupil's photo, or none at all.
    for (const report::Page &page : frxReport1->templ().pages) {
        auto setzen = [this](const report::Object &o) {
            if (o.kind == report::ObjectKind::Picture &&
                (o.dataField == QLatin1String("Schuelerfoto") || o.dataField == QLatin1String("Bild")))
                frxReport1->setPicture(o.name, FFoto);
        };
        for (const report::Object &o : page.objects)
            setzen(o);
        for (const report::Band &b : page.bands)
            for (const report::Object &o : b.objects)
                setzen(o);
    }
    // The lambda copies daten, but that struct holds just pointers: pupil, school, card and
    // selection must stay alive as long as the report may ask the resolver.
    frxReport1->setResolver(
        [daten](const QString &expression, QVariant &value) { return PraesentationsWert(expression, daten, value); });
    // Keeps the half-built state off the projector. Painting is switched on again before the error
    // is thrown, or the preview would stay frozen after a failed prepare().
    frxPreview1->setUpdatesEnabled(false);
    const bool ok = frxReport1->prepare();
    frxPreview1->refresh();
    zoomAnwenden();
    frxPreview1->setUpdatesEnabled(true);
    if (!ok)
        throw std::runtime_error(frxReport1->errorString().toStdString());
    return ok;
}

void TZensurenPraesentation::setBeamerZoom(int zoom)
{
    FBeamerZoom = zoom;
    zoomAnwenden();
}

// Called from setBeamerZoom and again after each prepare in Zeigen. A value such as 75 does not
// scale to 75 %; it gives the whole page.
void TZensurenPraesentation::zoomAnwenden()
{
    if (FBeamerZoom == 100)
        frxPreview1->setZoom(1.0);
    else if (FBeamerZoom == 1)
        frxPreview1->setZoomMode(report::PreviewWidget::PageWidth);
    else
        frxPreview1->setZoomMode(report::PreviewWidget::WholePage);
}

bool TZensurenPraesentation::Vollbild() const
{
    return FVollbild->isChecked();
}

// Serves the menu and callers in code alike: setChecked brings the menu entry into line when the
// call did not come from it. The window itself is not touched here; the owner switches it on the
// signal.
void TZensurenPraesentation::VollbildUmschalten(bool an)
{
    FVollbild->setChecked(an);
    if (an)
        ShowMessageDialog(window(), QStringLiteral("Vollbildanzeige"),
                          QStringLiteral("Die Anzeige wechselt in den Vollbildmodus.<br><br>Durch Drücken der Tasten "
                                         "\"Bild-Auf\" und \"Bild-Ab\" wechseln Sie zum nächsten Schüler.<br><br>Mit "
                                         "ESC können Sie das Fenster verlassen."),
                          QStringLiteral("I"));
    Q_EMIT vollbildGeaendert(an);
}

void TZensurenPraesentation::FormularAuswaehlen()
{
    const QString datei = ui::Presenter::instance().openFileName(
        window(),
        {QStringLiteral("Formular auswählen..."), Vorlagenordner(), QStringLiteral("FR3-Formulare (*.fr3)")});
    if (!datei.isEmpty())
        UserSettings.FormularBMNoten = datei;
    // Goes by the stored path, not by datei: after a cancel, a stored file that still exists is
    // loaded again and the signal is sent all the same.
    if (!UserSettings.FormularBMNoten.isEmpty() && QFileInfo::exists(UserSettings.FormularBMNoten)) {
        VorlageLaden();
        Q_EMIT vorlageGeaendert();
    }
}

// Each condition ends the command before anything is opened: no chooser, administrator password
// refused, no write access to the folder, no existing file chosen.
void TZensurenPraesentation::FormulareBearbeiten()
{
    if (!VorlageWaehlen() || (gProg && !gProg->CheckPWAdmin()))
        return;
    const QString ordner = Vorlagenordner();
    if (!CheckWriteAccess(ordner, true))
        return;
    const QString datei = VorlageWaehlen()(window(), ordner);
    if (datei.isEmpty() || !QFileInfo::exists(datei))
        return;
    report::Designer::editFile(window(), datei, ordner);
    // Loads the template of FormularBMNoten, which this command does not change. Editing another
    // file of the folder therefore leaves the template on display the same.
    VorlageLaden();
    Q_EMIT vorlageGeaendert();
}

// Prints the pages as last prepared by Zeigen, without asking for the pupil's data again. The
// preview does not paint meanwhile, as both use the same prepared pages.
void TZensurenPraesentation::FormularDrucken()
{
    QPrinter printer(QPrinter::HighResolution);
    frxPreview1->setUpdatesEnabled(false);
    report::print(frxReport1->prepared(), window(), &printer);
    frxPreview1->setUpdatesEnabled(true);
}
