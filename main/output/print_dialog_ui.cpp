#include "output/print_dialog_ui.h"

#include "core/safe_file.h"
#include "core/twips.h"
#include "output/report_output.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <cerrno>

namespace zy {

namespace {

QFont ReportFont(double points)
{
    QFont f(QStringLiteral("標準體"));
    f.setFamilies({QStringLiteral("標準體"), QStringLiteral("PMingLiU"), QStringLiteral("Noto Serif CJK TC"),
                   QStringLiteral("Noto Sans CJK TC")});
    f.setPointSizeF(points);
    return f;
}

// Lines longer than the paper go on in a further line with the same indent, so nothing is
// cut off at the paper's edge.
QStringList WrapToWidth(const QString& text, const QFontMetricsF& fm, double width)
{
    const QString indent(8, QLatin1Char(' '));
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        while (fm.horizontalAdvance(line) > width && line.size() > indent.size() + 1) {
            int fit = indent.size() + 1;
            while (fit < line.size() && fm.horizontalAdvance(line.left(fit + 1)) <= width) ++fit;
            if (line.at(fit - 1).isHighSurrogate()) --fit;
            out << line.left(fit);
            line = indent + line.mid(fit);
        }
        out << line;
    }
    return out;
}

}  // namespace

FrmPrint::FrmPrint(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      app_(app)
{
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("列印"));
    const double dpi = app.desktop->logicalDpi();
    auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
    setFixedSize(px(5190), px(2295));

    app_.records.printChoice.copies = 0;
    app_.records.printChoice.textPath.clear();

    auto* label2 = new QLabel(QStringLiteral("印表機："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(px(120), px(150), px(900), px(300));
    cmbPrint_ = new QComboBox(this);
    cmbPrint_->setObjectName(QStringLiteral("CmbPrint"));
    cmbPrint_->setGeometry(px(1000), px(120), px(2700), px(360));
    cmbPrint_->addItems(QPrinterInfo::availablePrinterNames());
    cmbPrint_->addItem(kPdfPrinter);
    QString current = app_.currentPrinter;
    if (current.isEmpty()) current = QPrinterInfo::defaultPrinterName();
    if (current.isEmpty()) current = kPdfPrinter;
    cmbPrint_->setCurrentText(current);
    // A chosen printer stays the current one for the rest of the run.
    connect(cmbPrint_, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { app_.currentPrinter = name; });

    auto* cmdSet = new QPushButton(QStringLiteral("設 置(&S)"), this);
    cmdSet->setObjectName(QStringLiteral("CmdSet"));
    cmdSet->setGeometry(px(3840), px(120), px(1200), px(360));
    cmdSet->setAutoDefault(false);
    connect(cmdSet, &QPushButton::clicked, this, [this] {
        if (cmbPrint_->currentText() == kPdfPrinter) return;  // the PDF entry has nothing to set up
        QPrinter printer;
        printer.setPrinterName(cmbPrint_->currentText());
        QPrintDialog dialog(&printer, this);
        dialog.exec();
    });

    opWord_ = new QCheckBox(QStringLiteral("通過 Microsoft Word 列印"), this);
    opWord_->setObjectName(QStringLiteral("Opword"));
    opWord_->setGeometry(px(120), px(600), px(2900), px(330));
    opWord_->setChecked(app_.records.printChoice.useWord);
    opTxt_ = new QCheckBox(QStringLiteral("輸出為Txt文件"), this);
    opTxt_->setObjectName(QStringLiteral("opTxt"));
    opTxt_->setGeometry(px(120), px(960), px(2900), px(330));
    opTxt_->setChecked(app_.records.printChoice.toTextFile);

    auto* label1 = new QLabel(QStringLiteral("列印份數"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(px(3120), px(650), px(900), px(300));
    txtCopys_ = new QLineEdit(QStringLiteral("1"), this);
    txtCopys_->setObjectName(QStringLiteral("Txtcopys"));
    txtCopys_->setGeometry(px(4020), px(620), px(620), px(360));
    vScroll1_ = new QScrollBar(Qt::Vertical, this);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    vScroll1_->setGeometry(px(4660), px(600), px(255), px(400));
    vScroll1_->setRange(1, 99);
    vScroll1_->setValue(99);
    // The upper arrow lowers the value, so the copies count 100 - value.
    connect(vScroll1_, &QScrollBar::valueChanged, this,
            [this](int v) { txtCopys_->setText(QString::number(100 - v)); });

    auto* cmdOk = new QPushButton(QStringLiteral("確 定(&R)"), this);
    cmdOk->setObjectName(QStringLiteral("Cmdok"));
    cmdOk->setGeometry(px(1560), px(1500), px(1400), px(420));
    cmdOk->setAutoDefault(false);
    auto* cmdCancel = new QPushButton(QStringLiteral("取 消(&E)"), this);
    cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    cmdCancel->setGeometry(px(3240), px(1500), px(1400), px(420));
    cmdCancel->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &FrmPrint::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmPrint::cancel);

    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

void FrmPrint::ok()
{
    PrintChoice& c = app_.records.printChoice;
    c.useWord = opWord_->isChecked();
    c.toTextFile = opTxt_->isChecked();
    if (c.toTextFile) {
        c.textPath = app_.desktop->saveFileName(QString(), QString(), QString());
    } else {
        bool ok = false;
        const int n = txtCopys_->text().trimmed().toInt(&ok);
        c.copies = ok ? n : 0;  // not a whole number: the printer keeps its last count
    }
    accept();
}

void FrmPrint::cancel()
{
    app_.records.printChoice.cancelled = true;
    reject();
}

void FrmPrint::keyPressEvent(QKeyEvent* event)
{
    // The dialog's own Esc would close it with `cancelled` still false, and PrintReport would print.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PrintReportPages(QPrinter& printer, const QString& reportText)
{
    QPainter p;
    if (!p.begin(&printer)) return false;
    const double unit = printer.resolution() / 1440.0;  // device pixels per twip
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    p.setPen(Qt::black);

    p.setFont(ReportFont(18));
    p.drawText(QPointF(4300 * unit, 600 * unit + p.fontMetrics().ascent()), kReportTitle);
    p.setFont(ReportFont(11));
    p.drawLine(QPointF(300 * unit, 1400 * unit), QPointF(12000 * unit, 1400 * unit));

    QString text = reportText;
    text.replace(QLatin1Char('\n'), QStringLiteral("\n        "));
    text.prepend(QStringLiteral("        "));
    const QFontMetricsF fm(p.font(), &printer);
    const double lineHeight = fm.lineSpacing();
    double y = 1600 * unit;
    for (const QString& line : WrapToWidth(text, fm, page.width())) {
        if (y + lineHeight > page.height()) {
            printer.newPage();
            y = 600 * unit;  // a follow-up page starts below the top margin, as the first
        }
        p.drawText(QPointF(0, y + fm.ascent()), line);
        y += lineHeight;
    }
    // A PDF file that could not be written whole (a full disk) makes the end fail.
    return p.end() && printer.printerState() != QPrinter::Error;
}

void PrintReport(AppContext& app, const QString& reportText, QWidget* parent)
{
    PrintChoice& choice = app.records.printChoice;
    choice.cancelled = false;
    {
        FrmPrint dialog(app, parent);
        dialog.exec();
    }
    if (choice.cancelled) return;
    if (choice.useWord || choice.toTextFile) {
        const QString titled = TitledReportText(reportText, app.desktop->now());
        if (choice.useWord) SendReportToWord(*app.desktop, titled);
        QString error;
        if (choice.toTextFile && !choice.textPath.isEmpty() &&
            !WriteTitledReportFile(choice.textPath, reportText, app.desktop->now(), &error))
            app.desktop->message(kAppTitle, error, MessageIcon::Critical);
        return;
    }
    if (IsBlankReport(reportText)) return;

    QPrinter printer(QPrinter::HighResolution);
    if (app.currentPrinter == kPdfPrinter ||
        (app.currentPrinter.isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty())) {
        QString path = app.desktop->saveFileName(QStringLiteral("列印到 PDF 文件"), QString(),
                                                 QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty()) return;
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    } else if (!app.currentPrinter.isEmpty()) {
        printer.setPrinterName(app.currentPrinter);
    }
    // Paper 11200 twips wide; the height stays that of the printer's paper (A4 when unknown).
    const QSizeF paper = printer.pageLayout().pageSize().size(QPageSize::Inch);
    const double heightInches = paper.height() > 0 ? paper.height() : 11.69;
    printer.setPageSize(
        QPageSize(QSizeF(11200 / 1440.0, heightInches), QPageSize::Inch, QString(), QPageSize::ExactMatch));
    printer.setFullPage(true);
    if (choice.copies >= 1) app.lastCopies = choice.copies;
    printer.setCopyCount(app.lastCopies);
    errno = 0;
    if (!PrintReportPages(printer, reportText)) {
        const int reason = errno;
        const QString what = printer.outputFileName().isEmpty()
                                 ? QStringLiteral("無法列印到 %1。").arg(printer.printerName())
                                 : WriteFailure(printer.outputFileName(),
                                                reason ? ErrnoReason(reason) : QStringLiteral("寫入失敗"));
        app.desktop->message(kAppTitle, what, MessageIcon::Critical);
    }
}

void SaveReportGesture(AppContext& app, const QString& text)
{
    if (!IsBlankReport(text)) SaveReportText(*app.desktop, text);
}

void PrintReportGesture(AppContext& app, const QString& text, QWidget* parent)
{
    if (!IsBlankReport(text)) PrintReport(app, text, parent);
}

void WordReportGesture(AppContext& app, const QString& text)
{
    if (!IsBlankReport(text)) SendReportToWord(*app.desktop, text);
}

ReportHooks OutputRoutines(AppContext& app, QWidget* parent)
{
    return {[&app](const QString& t) { SaveReportGesture(app, t); },
            [&app, parent](const QString& t) { PrintReport(app, t, parent); },
            [&app](const QString& t) { SendReportToWord(*app.desktop, t); }};
}

}  // namespace zy
