/*
 * Loads one report card or an empty template into a text editor, merges the print rules into it
 * and shows the result in a modal window. The editor holds the document; unless editing is enabled
 * it stays hidden, and a page view shows the pages that a renderer lays out from it. Laden() and
 * LadenLeerformular() both set the title and the overprint first, read through laden(), refresh
 * the pages and end in seitenZeigen(). mEnableEdit decides on the layout, the view shown and the
 * way of printing, so it has to be set before loading.
 */
#include "reportcards/fPreviewZeugnis.h"

#include "core/Progini.h"
#include "core/ZLEinstellungen.h"
#include "core/ZLProg.h"
#include "platform/ui/Presenter.h"
#include "platform/wp/Editor.h"
#include "platform/wp/Formats.h"
#include "platform/wp/PageView.h"
#include "reportcards/ZLDruckregeln.h"
#include "reportcards/ZLZeugnisDokument.h"
#include "records/ZLSchueler.h"
#include "records/ZLSchule.h"
#include "records/ZLWPT.h"
#include "records/ZLZeugnis.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmPreviewZeugnis::TfrmPreviewZeugnis(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreviewZeugnis"));
    setWindowTitle(QStringLiteral("Vorschau"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnTop"));
    auto *h = new QHBoxLayout(top);
    h->setContentsMargins(5, 4, 5, 4);
    h->setSpacing(2);
    // Buttons join the row in the order of the calls, so the stretch added between them keeps
    // printing and closing on the left and the zoom buttons on the right. Auto-default is off
    // because QDialog would otherwise let Enter press one of them.
    auto button = [this, top, h](const char *name, const QString &text, const char *icon) {
        auto *b = new QPushButton(QIcon::fromTheme(QLatin1String(icon)), text, top);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        h->addWidget(b);
        return b;
    };
    QPushButton *btDrucken = button("btDrucken", QStringLiteral("Drucken"), "document-print");
    QPushButton *btClose = button("btClose", QStringLiteral(" Schlie\u00DFen"), "window-close");
    h->addStretch(1);
    QPushButton *btZoom100 = button("btZoom100", QStringLiteral("Zoom 100%"), "zoom-original");
    QPushButton *btZoomBreite = button("btZoomSeitenbreite", QStringLiteral("Zoom Seitenbreite"), "zoom-fit-width");
    QPushButton *btZoomSeite = button("btZoomGanzeSeite", QStringLiteral("Zoom ganze Seite"), "zoom-fit-best");
    v->addWidget(top);

    // The editor holds the card and is shown only where the empty template may be
    // edited; otherwise the window shows the pages as the printer gets them.
    wpt = new wp::Editor(this);
    wpt->setObjectName(QStringLiteral("wpt"));
    wpt->setReadOnly(true);
    // No selecting and no typing until LadenLeerformular() opens the editor for mEnableEdit.
    wpt->setTextInteractionFlags(Qt::NoTextInteraction);
    wpt->setWheelZoom(true);
    wpt->setZoomMode(wp::Editor::ZoomMode::PageWidth);
    ZeugnisAnsicht(*wpt);
    wpt->hide();
    v->addWidget(wpt, 1);
    pvSeiten = new wp::PageView(this);
    pvSeiten->setObjectName(QStringLiteral("pvSeiten"));
    v->addWidget(pvSeiten, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        // The second label alone gets a stretch, which pushes the third and fourth to the right
        // edge.
        lbStatus[i] = new QLabel(status);
        lbStatus[i]->setObjectName(QStringLiteral("lbStatus%1").arg(i + 1));
        status->addWidget(lbStatus[i], i == 1 ? 1 : 0);
    }
    v->addWidget(status);

    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // The zoom buttons set both views, because either of them may be the one on show.
    connect(btZoom100, &QPushButton::clicked, this, [this] {
        wpt->setZoom(100);
        pvSeiten->setZoom(100);
    });
    connect(btZoomBreite, &QPushButton::clicked, this, [this] {
        wpt->setZoomMode(wp::Editor::ZoomMode::PageWidth);
        pvSeiten->setZoomMode(wp::PageView::ZoomMode::PageWidth);
    });
    connect(btZoomSeite, &QPushButton::clicked, this, [this] {
        wpt->setZoomMode(wp::Editor::ZoomMode::WholePage);
        pvSeiten->setZoomMode(wp::PageView::ZoomMode::WholePage);
    });
    connect(btDrucken, &QPushButton::clicked, this, [this] {
        wp::PrintOptions options;
        options.jobTitle = windowTitle();
        // In edit mode the editor's present text is printed, otherwise the pages already on show.
        // Without edit mode and without a renderer the button does nothing.
        if (mEnableEdit) {
            // What was typed into the form passes the grade check as any card does.
            const QStringList abgelehnt =
                DruckNotenPruefen(wpt->wpDocument(), regeln(wpt->wpDocument()));
            if (!abgelehnt.isEmpty()) {
                // section() keeps what follows the first ": ", so the title "Vorschau: Formular
                // A.kvz" names the card as "Formular A.kvz" in the message.
                ShowMessageDialog(this, QStringLiteral("Zeugnis nicht ausgegeben"),
                                  DruckNotenText(windowTitle().section(QStringLiteral(": "), 1), abgelehnt),
                                  QStringLiteral("W"));
                return;
            }
            wpt->print(options);
        }
        else if (pvSeiten->renderer())
            wp::printWithDialog(this, *pvSeiten->renderer(), options);
    });
    resize(900, 1000);
}

TfrmPreviewZeugnis::~TfrmPreviewZeugnis()
{
    // The destructor body runs while the editor still exists; as a child widget it is deleted
    // later, by the base class.
    wpt->wpDocument().clear();
}

// Takes the rules that Aktuell() gives for this document and replaces the scale with FSkala.
// Loading and the print button both come through here, so they check the grades against the same
// scale.
TDruckregeln TfrmPreviewZeugnis::regeln(const wp::Document &doc) const
{
    TDruckregeln r = TDruckregeln::Aktuell(&doc);
    r.Skala = FSkala;
    return r;
}

void TfrmPreviewZeugnis::groesseSetzen()
{
    // The page view's zoom follows its viewport's width. A window not shown yet would
    // learn its size only at the first paint and then lay the whole card out again at
    // the new zoom: the window takes its size before the card comes in.
    if (QLayout *l = layout())
        l->activate();
    for (QWidget *w : {static_cast<QWidget *>(wpt), wpt->viewport(), static_cast<QWidget *>(pvSeiten),
                       pvSeiten->viewport()}) {
        // Qt holds back the resize event of a widget that is not shown yet and marks it with this
        // attribute. The event is sent by hand here and the mark removed, so that showing the
        // window does not send it again. Widgets without the mark already know their size.
        if (!w->testAttribute(Qt::WA_PendingResizeEvent))
            continue;
        QResizeEvent e(w->size(), QSize());
        QCoreApplication::sendEvent(w, &e);
        w->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

// Picks the source first, then reads, applies the print rules and runs `fuellen` inside one
// loadWith() pass. Text takes precedence over the file name, which then serves for messages and
// titles at most. The caller must have set the window title and FAufdruck, since both are used
// here.
bool TfrmPreviewZeugnis::laden(const QString &aFileName, const QString &aTextASString,
                               const std::function<void(wp::Document &)> &fuellen)
{
    groesseSetzen();
    wpt->wpDocument().clear();
    FOrdner.clear();
    QString fehler;
    std::function<bool(wp::Document &)> lesen;
    if (!aTextASString.isEmpty()) {
        // The text is captured as its own UTF-8 bytes, but `fehler` by reference. That holds
        // because loadWith() has run the reader before this method returns.
        lesen = [daten = aTextASString.toUtf8(), &fehler](wp::Document &doc) {
            return wp::load(doc, daten, wp::Format::Auto, &fehler);
        };
    } else if (!aFileName.isEmpty() && QFileInfo::exists(aFileName)) {
        // Goes to the page painter later. For a card given as text it stays empty, as cleared
        // above.
        FOrdner = QFileInfo(aFileName).absolutePath();
        lesen = [&aFileName, &fehler](wp::Document &doc) { return wp::loadFile(doc, aFileName, wp::Format::Auto, &fehler); };
    } else {
        ShowMessageDialog(this, QStringLiteral("Formular nicht vorhanden"),
                          QStringLiteral("Die ausgew\u00E4hlte Formulardatei wurde in der Formularsammlung nicht "
                                         "gefunden. Kontrollieren Sie den Dateinamen oder w\u00E4hlen Sie ein "
                                         "anderes Formular aus.<br><br>Formulardatei:<br><br>") +
                              MsgText(aFileName),
                          QStringLiteral("W"));
        return true;
    }
    // Read and given its print rules apart from the view, which would otherwise follow
    // every field change with layout. Unless the card may be edited, the editor only
    // holds it: the printed pages are laid out by the renderer, and the editor's own
    // layout would be work that nobody sees.
    wpt->document()->setLayoutEnabled(mEnableEdit);
    QString notenText; // a slip among the card's grades: the card is not shown
    const bool ok = wpt->loadWith([&lesen, &fuellen, &notenText, this](wp::Document &doc) {
        if (!lesen(doc))
            return false;
        QStringList abgelehnt;
        // A negative result means the card was refused for its grades. notenText is filled then,
        // and further down it tells this case from a read error, whose reason is in `fehler`.
        if (DruckregelnAnwenden(doc, regeln(doc), abgelehnt) < 0) {
            notenText = DruckNotenText(windowTitle().section(QStringLiteral(": "), 1), abgelehnt);
            return false;
        }
        if (fuellen)
            fuellen(doc);
        return true;
    });
    if (!ok) {
        // Drops what was read before the failure, so that a refused card cannot be seen or printed
        // from the editor.
        wpt->wpDocument().clear();
        ShowMessageDialog(this, notenText.isEmpty() ? QStringLiteral("Vorschau") : QStringLiteral("Zeugnis nicht ausgegeben"),
                          notenText.isEmpty() ? MsgText(fehler) : notenText, QStringLiteral("W"));
        return false;
    }
    wpt->setPageHook(seitenmaler());
    return true;
}

wp::PageHook TfrmPreviewZeugnis::seitenmaler() const
{
    // The painter is made now and captured by value, so the hook does not depend on this window
    // later. FAufdruck and FOrdner must therefore hold the values of the present card before this
    // is called.
    return [painter = TSeitenmaler::Aktuell(FAufdruck, FOrdner)](const wp::PagePaintInfo &info) { painter.paint(info); };
}

void TfrmPreviewZeugnis::seitenZeigen()
{
    // The pages of the print run itself, laid out once for paper; the zoom only scales them.
    wpt->setVisible(mEnableEdit);
    pvSeiten->setVisible(!mEnableEdit);
    // Without a renderer in the page view, renderPage() makes one from the editor, so it shows
    // what has been typed since loading.
    if (mEnableEdit)
        pvSeiten->setRenderer(nullptr);
    else
        pvSeiten->setRenderer(ZeugnisSeiten(wpt->wpDocument(), seitenmaler()));
}

void TfrmPreviewZeugnis::statusZeigen()
{
    lbStatus[0]->setText(QDate::currentDate().toString(QStringLiteral("d.M.yyyy")));
    lbStatus[2]->clear();
    lbStatus[3]->clear();
}

// The title is set before laden(), which cuts the card's name for a grade message out of it. The
// modified mark is reset after loading, so that reading the card does not count as a change by the
// user.
bool TfrmPreviewZeugnis::Laden(const QString &Title, const QString &aFileName, const QString &aTextASString,
                               const QString &AAufdruck)
{
    setWindowTitle(QStringLiteral("Vorschau: ") + Title);
    FAufdruck = AAufdruck;
    const bool ok = laden(aFileName, aTextASString);
    wpt->refreshPages();
    wpt->setModified(false);
    seitenZeigen();
    statusZeigen();
    return ok;
}

bool TfrmPreviewZeugnis::LadenLeerformular(const QString &Title, const QString &aFileName,
                                           const QString &aTextASString)
{
    setWindowTitle(QStringLiteral("Vorschau: ") + Title);
    FAufdruck.clear();
    // Read before laden(), because the fill step below already inserts it into the document.
    if (DatabaseSettings.EigenerZeugniskopf && gOptions)
        FZeugnisKopf =
            gOptions->ReadDBBLB(QStringLiteral("ZEUGNISKOPF-WPT"), QStringLiteral("Standardkopf"), QString());
    // The sample data goes in before the view lays the card out, not field by field after.
    const bool ok = laden(aFileName, aTextASString, [this](wp::Document &doc) {
        // Without a current pupil, school or report card there is nothing to fill in, and the
        // template is shown as it was read.
        if (doc.isEmpty() || !gSchueler || !gSchule || !gZeugnis)
            return;
        if (DatabaseSettings.EigenerZeugniskopf)
            ZeugniskopfEinsetzen(doc, TZeugniskopfArt::Eigener, FZeugnisKopf);
        // The sample pupil only for this preview: the pupil in work comes back afterwards.
        const TZLSchueler gemerkt = *gSchueler;
        gSchueler->SetMusterdaten();
        // A reference to the global pupil, so the fields must be filled before the copy in
        // `gemerkt` is written back at the end. A return added in between would leave the sample
        // pupil as the current one.
        const TZLSchueler &s = *gSchueler;
        const TZLSchule &schule = *gSchule;
        // A copy as well: the school's year and half-year are written into it so that "Halbjahr12"
        // is worked out from them, without touching the current report card.
        TZLZeugnis zeugnis = *gZeugnis;
        zeugnis.Schuljahr = schule.Schuljahr;
        zeugnis.Halbjahr = schule.Halbjahr;
        auto set = [&doc](const char *feld, const QString &text) { FieldSetText(doc, QLatin1String(feld), text); };
        set("Schulname1@schule", schule.schulname1);
        set("Schulname2@schule", schule.schulname2);
        set("Schulname3@schule", schule.schulname3);
        set("Name@schueler", s.Name);
        set("Vorname@schueler", s.Vorname);
        set("Schulform@schueler", s.Schulform);
        set("Klasse@schueler", s.Klasse);
        set("Geburtsort@schueler", s.Geburtsort);
        const QString stufe = s.GetFieldText(QStringLiteral("Stufe"), QString(), QStringLiteral("\n"));
        set("Stufe@schueler", stufe);
        set("Geburtsdatum@schueler", s.GetFieldText(QStringLiteral("Geburtsdatum"), QString(), QStringLiteral("\n")));
        set("Klasse@zeugnis", s.Klasse);
        set("Schulform@zeugnis", s.Schulform);
        set("Stufe@zeugnis", stufe);
        set("Schuljahr@zeugnis", schule.Schuljahr);
        set("Halbjahr@zeugnis", QString::number(schule.Halbjahr));
        set("Halbjahr12@zeugnis", zeugnis.GetFieldText(QStringLiteral("Halbjahr12"), QString(), QStringLiteral("\n")));
        set("Ausstellungsort@zeugnis", schule.ort);
        set("Ausstellungsdatum@zeugnis", schule.DatZeugnisausgabe.isValid()
                                             ? schule.DatZeugnisausgabe.toString(QStringLiteral("dd.MM.yyyy"))
                                             : QString());
        set("WiederbeginnUnterricht@zeugnis", schule.Unterrichtsbeginn);
        set("Elternsprechtag@zeugnis", schule.Elternsprechtag);
        *gSchueler = gemerkt;
    });
    wpt->refreshPages();
    wpt->setModified(false);
    statusZeigen();
    // Undoes the locks set in the constructor, once the sample data is in place.
    if (mEnableEdit) {
        wpt->setReadOnly(false);
        wpt->setFormProtection(false);
        wpt->setTextInteractionFlags(Qt::TextEditorInteraction);
    }
    seitenZeigen();
    return ok;
}

void TfrmPreviewZeugnis::zeigen()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    ui::Presenter::instance().execDialog(this);
}

// The window opens even when loading failed. The return value tells how the loading went, not how
// the window was closed.
bool TfrmPreviewZeugnis::Execute(const QString &Title, const QString &aFileName, const QString &aTextASString,
                                 const QString &AAufdruck)
{
    const bool ok = Laden(Title, aFileName, aTextASString, AAufdruck);
    zeigen();
    return ok;
}

bool TfrmPreviewZeugnis::ExecuteLeerformular(const QString &Title, const QString &aFileName,
                                             const QString &aTextASString)
{
    const bool ok = LadenLeerformular(Title, aFileName, aTextASString);
    zeigen();
    return ok;
}

// Takes the renderer on show if there is one, else makes one for this call from the editor's
// document.
QImage TfrmPreviewZeugnis::renderPage(int page, int dpi) const
{
    if (wp::PageRenderer *pages = pvSeiten->renderer())
        return pages->renderPage(page, dpi, wp::PaintTarget::Screen);
    return wpt->createRenderer()->renderPage(page, dpi, wp::PaintTarget::Screen);
}

bool PreviewLeerformular(QWidget *owner, const QString &fileName, const QString &text, bool enableEdit)
{
    TfrmPreviewZeugnis preview(owner);
    // Has to be set before ExecuteLeerformular(), since laden() already switches the editor's
    // layout by it.
    preview.mEnableEdit = enableEdit;
    return preview.ExecuteLeerformular(QStringLiteral("Formular ") + QFileInfo(fileName).fileName(), fileName,
                                       text);
}
