#include "app/window/TfMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <stdexcept>

#include "convert/UnwrittenColumns.h"
#include "app/window/BarProgress.h"
#include "app/window/BookPage.h"
#include "app/window/ConvertIcon.h"
#include "app/window/CorrectionNumber.h"
#include "app/window/FolderOpener.h"
#include "app/window/LinkLabel.h"
#include "app/window/RunLink.h"
#include "book/TypedTotal.h"
#include "common/Trim.h"
#include "convert/CheckCommand.h"
#include "convert/LayoutHint.h"
#include "validate/EmbeddedSchemas.h"

namespace orv {

QString ApplicationTitle() { return QString::fromUtf8("Формирование книги покупок в XML"); }

QString DroppedWorkbook(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return {};
    const QList<QUrl> urls = mime->urls();
    // One file only: several would leave the user guessing which one was taken.
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QFileInfo file(urls.front().toLocalFile());
    const QString suffix = file.suffix().toLower();
    if (!file.isFile() || (suffix != QLatin1String("xls") && suffix != QLatin1String("xlsx") &&
                           suffix != QLatin1String("ods")))
        return {};
    return QDir::toNativeSeparators(file.absoluteFilePath());
}

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The kind and the version a list shows. The lists are made from the kind and version lists,
// every item carrying its name; an item that names none is a fault, said as one.
BookKind KindOf(const QComboBox* box) {
    BookKind kind;
    if (!KindFromKey(box->currentData().toString(), &kind))
        throw std::out_of_range("no book kind is selected");
    return kind;
}

FormatVersion VersionOf(const QComboBox* box) {
    FormatVersion version;
    if (!VersionFromText(box->currentText(), &version))
        throw std::out_of_range("no format version is selected");
    return version;
}

// The tool button of the convert action. The window hears of every mouse release before the
// button turns it into a click, and again after the click has run.
class ConvertButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    std::function<void(QMouseEvent*)> BeforeRelease;
    std::function<void()> AfterRelease;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (BeforeRelease) BeforeRelease(event);
        QToolButton::mouseReleaseEvent(event);
        if (AfterRelease) AfterRelease();
    }
};

// Tabs with less room beside their captions than the style gives: the five pages' captions then
// fit the window's fixed width without scroll buttons.
class NarrowTabsStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// A narrow edit for a short code (the correction number, the inspectorate codes).
QLineEdit* NewCodeEdit(QWidget* parent, const char* name, int maxLength) {
    QLineEdit* e = NewEdit(parent, name, maxLength);
    e->setFixedWidth(48);
    return e;
}

// Lets only what can become the pattern be typed into an edit (a stored text is shown as it
// is, and the convert command's checks name what is wrong in it).
void MaskInput(QLineEdit* edit, const char* pattern) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), edit));
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QCheckBox(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A page of the tab set, named as the window's controls are.
QWidget* NewPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

QToolButton* NewBrowseButton(QWidget* parent, const char* name, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(U(hint));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A layout's radio button caption: its name (the log's hint quotes it) with its Alt letter.
QString RadioCaption(PartyIdLayout layout) {
    QString caption = LayoutCaption(layout);
    const QString key = layout == PartyIdLayout::Combined1C ? U("разных") : U("одной");
    caption.insert(caption.indexOf(key), QLatin1Char('&'));
    return QLatin1Char(' ') + caption;
}

// A label naming `field`; its "&" letter with Alt puts the focus on the field.
QLabel* BuddyLabel(const char* caption, QWidget* field) {
    auto* label = new QLabel(U(caption));
    label->setBuddy(field);
    return label;
}

// A label over its field.
QVBoxLayout* Labelled(const char* caption, QWidget* field) {
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    box->addWidget(BuddyLabel(caption, field));
    box->addWidget(field);
    return box;
}

// A path's edit with its "..." button on its right.
QHBoxLayout* PathRow(QLineEdit* edit, QToolButton* browse) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(browse);
    return row;
}

QFont WindowFont() {
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return QFont(QStringLiteral("Tahoma"), 8);
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(8);
    return f;
}

}  // namespace

// A command on the worker thread: its stop request, its link to the window, its thread and what
// the window does once it has ended.
struct TfMain::WorkerRun {
    StopFlag Stop{false};
    bool Stoppable = false;
    std::unique_ptr<RunLink> Link;
    std::unique_ptr<QThread> Thread;
    std::function<void()> Done;
    QString Failure;  // what the work threw, for the error box
};

TfMain::TfMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(ConvertIcon());
    setFont(WindowFont());
    // Wide enough at the first start for the lines a run ends with; the user may change it (the
    // book page shows more columns when wider) and the size is kept with the other settings.
    resize(kDefaultWindowSize);
    CenterOnScreen();

    FOwnPrompts = std::make_unique<MessageBoxPrompts>(this, ApplicationTitle());
    FOwnDialogs = std::make_unique<FileDialogs>(this);
    FPrompts = FOwnPrompts.get();
    FDialogs = FOwnDialogs.get();
    SetUrlOpener(nullptr);
    setAcceptDrops(true);

    BuildPages();
    BuildCommandStrip();
    // The pages make do with the classic width, as they always have, though the tab frame asks
    // a few pixels more: the window may be made as narrow as that, not narrower.
    pcMain->setMinimumWidth(
        std::min(pcMain->minimumSizeHint().width(), kClassicWindowSize.width()));
    FLog = std::make_unique<MemoCheckLog>(*mLog);
    FProgress = std::make_unique<BarProgress>(*pbProgress);
    FormCreate();
}

TfMain::~TfMain() {
    // A run still under way (the application quits) is stopped, and its thread ends before the
    // table and the log it writes go.
    if (FRun) {
        FRun->Stop.store(true);
        FRun->Thread->wait();
    }
}

void TfMain::BuildPages() {
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto* tabsStyle = new NarrowTabsStyle;
    tabsStyle->setParent(pcMain);
    pcMain->tabBar()->setStyle(tabsStyle);
    setCentralWidget(pcMain);

    tsMain = BuildMainPage();
    tsMessages = BuildMessagesPage();
    tsAdditional = BuildAdditionalPage();
    tsSettings = BuildSettingsPage();
    pcMain->addTab(tsMain, U(" Формирование книги покупок в XML "));
    pcMain->addTab(tsMessages, U(" Сообщения проверки "));
    // Book page: the lines as read, with the problems on their cells.
    tsBook = new BookPage;
    pcMain->addTab(tsBook, U(" Книга "));
    pcMain->addTab(tsAdditional, U(" Доп.лист "));
    pcMain->addTab(tsSettings, U(" Настройки "));

    mLog->viewport()->installEventFilter(this);
    // A workbook dropped on an edit goes to the source path, not into the edit as text. The
    // correction number's keys and focus are watched through the same filter.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
    connect(eCorrNo, &QLineEdit::textChanged, this, [this] { eCorrNoChange(); });
    // The additional sheet's page follows the kind shown, however it came to be chosen.
    connect(cbDataType, &QComboBox::currentIndexChanged, this, [this] { cbDataTypeChange(); });
    cbDataTypeChange();
    connect(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
    connect(btnXML2, &QToolButton::clicked, this, [this] { btnXML2Click(); });

    // The bar's verdict is that of the inputs it was made with: any change of an input ends it.
    auto inputChanged = [this] {
        if (FProgress && !FCommandRunning) FProgress->Finish(BarState::bsIdle);
    };
    for (QWidget* page : {tsMain, tsAdditional, tsSettings}) {
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            connect(edit, &QLineEdit::textChanged, this, inputChanged);
        for (QAbstractButton* box : page->findChildren<QAbstractButton*>())
            if (box->isCheckable()) connect(box, &QAbstractButton::toggled, this, inputChanged);
        for (QComboBox* list : page->findChildren<QComboBox*>())
            connect(list, &QComboBox::currentIndexChanged, this, inputChanged);
    }
}

QWidget* TfMain::BuildMainPage() {
    auto* page = NewPage("tsMain");
    cbDataType = new QComboBox(page);
    cbDataType->setObjectName(QStringLiteral("cbDataType"));
    for (BookKind kind : BookKinds())
        cbDataType->addItem(QLatin1Char(' ') + KindCaption(kind), KindKey(kind));
    cbDataType->setCurrentIndex(cbDataType->findData(KindKey(ConversionSettings().Kind)));

    // What the two layouts differ in, as the accountant sees it in the book: the number and the
    // date of a document in two cells (as 1C exports it) or in one.
    auto* gbFormat = new QGroupBox(U(" Формат данных: "), page);
    rb1C = new QRadioButton(RadioCaption(PartyIdLayout::Combined1C), gbFormat);
    rb1C->setObjectName(QStringLiteral("rb1C"));
    rb1C->setToolTip(
        U("Номер и дата счета-фактуры и других документов — в двух соседних ячейках, "
          "ИНН и КПП — в одной ячейке через «/» (так выгружает 1С)"));
    rbCust = new QRadioButton(RadioCaption(PartyIdLayout::SeparateColumns), gbFormat);
    rbCust->setObjectName(QStringLiteral("rbCust"));
    rbCust->setToolTip(
        U("Номер и дата документа — в одной ячейке через разделитель "
          "(«от», см. «Настройки»), ИНН и КПП — в разных ячейках"));
    // Tab (and Shift+Tab) into the group lands on the checked choice, as in any set of options;
    // the arrow keys move between them.
    for (QRadioButton* choice : {rb1C, rbCust})
        connect(choice, &QRadioButton::toggled, this, [choice](bool checked) {
            choice->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        });
    rb1C->setFocusPolicy(Qt::ClickFocus);
    rbCust->setChecked(true);
    auto* formatBox = new QVBoxLayout(gbFormat);
    formatBox->setSpacing(2);
    formatBox->addWidget(rb1C);
    formatBox->addWidget(rbCust);

    eExcel = NewEdit(page, "eExcel", 0);
    btn1 = NewBrowseButton(page, "btn1", "Выбрать файл-источник");
    edtXML2 = NewEdit(page, "edtXML2", 0);
    btnXML2 = NewBrowseButton(page, "btnXML2", "Выбрать каталог");

    auto* gbCompany = new QGroupBox(U(" Данные предоставляющей отчетность компании "), page);
    eName = NewEdit(gbCompany, "eName", 0);
    // The name goes nowhere in the file: it is the user's own note of whose book this is.
    eName->setPlaceholderText(U("для себя: в файл не записывается"));
    eINN = NewEdit(gbCompany, "eINN", 12);
    eKPP = NewEdit(gbCompany, "eKPP", 9);
    // The INN, the KPP and the codes make the file's name: digits, and the KPP's two places
    // that may hold Latin capitals.
    MaskInput(eINN, "[0-9]{0,12}");
    MaskInput(eKPP, "[0-9]{0,4}|[0-9]{4}[0-9A-Z]{1,2}|[0-9]{4}[0-9A-Z]{2}[0-9]{1,3}");
    auto* companyBox = new QVBoxLayout(gbCompany);
    companyBox->addLayout(Labelled("&Название организации:", eName));
    auto* innKpp = new QHBoxLayout;
    innKpp->addLayout(Labelled("&ИНН:", eINN));
    innKpp->addLayout(Labelled("К&ПП:", eKPP));
    companyBox->addLayout(innKpp);
    companyBox->addStretch();

    auto* gbExtra = new QGroupBox(U(" Дополнительно "), page);
    eCorrNo = NewCodeEdit(gbExtra, "eCorrNo", 3);
    eCorrNo->setText(QStringLiteral("0"));
    cbLastActual = NewCheckBox(gbExtra, "cbLastActual", " Ранее переданные сведения &актуальны");
    cbLastActual->setChecked(false);
    cbLastActual->setEnabled(false);
    eMRI = NewCodeEdit(gbExtra, "eMRI", 4);
    eIFNS = NewCodeEdit(gbExtra, "eIFNS", 4);
    MaskInput(eMRI, "[0-9]{0,4}");
    MaskInput(eIFNS, "[0-9]{0,4}");
    // The two inspectorates of the file's name, in its order: where the file is sent, and whose
    // it finally is.
    eMRI->setToolTip(
        U("Код инспекции, в которую направляется файл: межрайонной или межрегиональной\n"
          "инспекции (МРИ), если отчетность сдается через нее, иначе тот же, что код ИФНС.\n"
          "4 цифры; первый код в имени файла"));
    eIFNS->setToolTip(
        U("Код инспекции — конечного получателя файла: инспекции, где организация\n"
          "состоит на учете. 4 цифры; второй код в имени файла"));
    auto* extraGrid = new QGridLayout(gbExtra);
    extraGrid->addWidget(BuddyLabel("Номер корр&ектировки:", eCorrNo), 0, 0);
    extraGrid->addWidget(eCorrNo, 0, 1, Qt::AlignLeft);
    extraGrid->addWidget(cbLastActual, 1, 0, 1, 2);
    extraGrid->addWidget(BuddyLabel("Код &МРИ:", eMRI), 2, 0);
    extraGrid->addWidget(eMRI, 2, 1, Qt::AlignLeft);
    extraGrid->addWidget(BuddyLabel("Ко&д ИФНС:", eIFNS), 3, 0);
    extraGrid->addWidget(eIFNS, 3, 1, Qt::AlignLeft);
    extraGrid->setColumnStretch(1, 1);

    auto* mainBox = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* kindBox = Labelled("&Конвертируемые данные:", cbDataType);
    kindBox->addStretch();
    top->addLayout(kindBox, 1);
    top->addWidget(gbFormat, 1);
    mainBox->addLayout(top);
    mainBox->addWidget(BuddyLabel("&Файл-источник (.xls, .xlsx, .ods):", eExcel));
    mainBox->addLayout(PathRow(eExcel, btn1));
    mainBox->addWidget(BuddyLabel("Ката&лог назначения файла в формате XML:", edtXML2));
    mainBox->addLayout(PathRow(edtXML2, btnXML2));
    auto* groups = new QHBoxLayout;
    groups->addWidget(gbCompany, 3);
    groups->addWidget(gbExtra, 2);
    mainBox->addLayout(groups);
    mainBox->addStretch(1);  // a taller window gives its height here, not to the rows above
    return page;
}

QWidget* TfMain::BuildMessagesPage() {
    auto* page = NewPage("tsMessages");
    mLog = new QPlainTextEdit(page);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    // One log line, one line of the pane: a long line (a path, a check result) is not broken
    // where it would read as two (a file name at "NO_NDS."); the pane scrolls sideways, and the
    // window can be made wider.
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Selectable with the mouse and the keyboard, so that Ctrl+A and Ctrl+C copy it.
    mLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mLog, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowLogMenu(pos); });
    aSaveLog = new QAction(U("Сохранить в файл..."), mLog);
    aSaveLog->setObjectName(QStringLiteral("aSaveLog"));
    aSaveLog->setShortcut(QKeySequence::Save);
    aSaveLog->setShortcutContext(Qt::WidgetShortcut);
    mLog->addAction(aSaveLog);
    connect(aSaveLog, &QAction::triggered, this, [this] { aSaveLogExecute(); });
    // Under the log after a saved conversion: the way to the file just written.
    pnlSaved = new QWidget(page);
    pnlSaved->setObjectName(QStringLiteral("pnlSaved"));
    btnOpenFolder = new QPushButton(U("&Открыть каталог назначения"), pnlSaved);
    btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    btnOpenFolder->setToolTip(U("Показать сохраненный XML-файл в его каталоге"));
    // The name of the file just saved, in full wherever the log's line of it is scrolled to;
    // it can be selected and copied.
    lblSavedFile = new QLabel(pnlSaved);
    lblSavedFile->setObjectName(QStringLiteral("lblSavedFile"));
    lblSavedFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* savedBox = new QHBoxLayout(pnlSaved);
    savedBox->setContentsMargins(4, 2, 4, 2);
    savedBox->addWidget(btnOpenFolder);
    savedBox->addWidget(lblSavedFile);
    savedBox->addStretch();
    pnlSaved->hide();
    connect(btnOpenFolder, &QPushButton::clicked, this, [this] { btnOpenFolderClick(); });
    auto* logBox = new QVBoxLayout(page);
    logBox->setContentsMargins(0, 0, 0, 0);
    logBox->setSpacing(0);
    logBox->addWidget(mLog);
    logBox->addWidget(pnlSaved);
    return page;
}

QWidget* TfMain::BuildAdditionalPage() {
    auto* page = NewPage("tsAdditional");
    e1 = NewEdit(page, "e1", 12);
    e1->setText(QStringLiteral("0"));
    auto* addBox = new QVBoxLayout(page);
    addBox->addLayout(Labelled("Итоговая сумма налога по книге покупок", e1));
    addBox->addStretch();
    return page;
}

QWidget* TfMain::BuildSettingsPage() {
    auto* page = NewPage("tsSettings");
    eNumDateSFDivider = NewEdit(page, "eNumDateSFDivider", 30);
    eNumDateSFDivider->setText(U("от"));
    cbCurrCode = NewCheckBox(page, "cbCurrCode", " Поле код валюты содержит не только код");
    cbCurrCode->setToolTip(
        U("Установите этот флаг, если в графе Наименование и код валюты помимо кода валюты "
          "есть, например, наименование"));
    // The exchange format: one item per version of the descriptions, the newest chosen; the
    // note under it says how sure the chosen version is.
    cbFormat = new QComboBox(page);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // Each item's hint is its note, so the open list tells which period each version serves.
    for (FormatVersion v : FormatVersions()) {
        cbFormat->addItem(VersionText(v));
        cbFormat->setItemData(cbFormat->count() - 1, VersionNote(v), Qt::ToolTipRole);
    }
    cbFormat->setCurrentIndex(cbFormat->findText(VersionText(ConversionSettings().Format)));
    lblFormatNote = new QLabel(page);
    lblFormatNote->setObjectName(QStringLiteral("lblFormatNote"));
    lblFormatNote->setWordWrap(true);
    lblFormatNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As tall as the longest note needs at its width (FitFormatNote), so the fields under it
    // stay where they are whichever version is chosen.
    lblFormatNote->installEventFilter(this);
    auto showNote = [this] { lblFormatNote->setText(VersionNote(VersionOf(cbFormat))); };
    connect(cbFormat, &QComboBox::currentIndexChanged, this, showNote);
    showNote();
    eSchemaFile = NewEdit(page, "eSchemaFile", 0);
    eSchemaFile->setPlaceholderText(U("встроенная схема"));
    btnSchemaFile = NewBrowseButton(page, "btnSchemaFile", "Выбрать файл схемы XSD");
    auto* aChooseSchema = new QAction(U("Выбрать официальную схему XSD…"), btnSchemaFile);
    connect(aChooseSchema, &QAction::triggered, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, U("Схема XSD формата"),
                                         QFileInfo(eSchemaFile->text()).path(), SchemaFileFilter());
        if (!path.isEmpty()) eSchemaFile->setText(QDir::toNativeSeparators(path));
    });
    connect(btnSchemaFile, &QToolButton::clicked, aChooseSchema, &QAction::trigger);
    // Beside choosing the official schema, the button's menu saves the program's own, so the
    // two can be compared.
    aSaveSchema = new QAction(U("Сохранить встроенную схему…"), btnSchemaFile);
    aSaveSchema->setObjectName(QStringLiteral("aSaveSchema"));
    connect(aSaveSchema, &QAction::triggered, this, [this] { aSaveSchemaExecute(); });
    auto* schemaMenu = new QMenu(btnSchemaFile);
    schemaMenu->addAction(aChooseSchema);
    schemaMenu->addAction(aSaveSchema);
    btnSchemaFile->setMenu(schemaMenu);
    btnSchemaFile->setPopupMode(QToolButton::MenuButtonPopup);
    btnSchemaFile->setToolTip(
        U("Выбрать файл схемы XSD; в меню стрелки — также сохранить "
          "встроенную схему"));
    auto* settingsBox = new QVBoxLayout(page);
    settingsBox->addLayout(
        Labelled("Разделитель номера и даты счета-фактуры, документа (если они в одной ячейке):",
                 eNumDateSFDivider));
    settingsBox->addWidget(cbCurrCode);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(U("Версия формата файла обмена:")));
    formatRow->addWidget(cbFormat);
    formatRow->addStretch();
    settingsBox->addLayout(formatRow);
    settingsBox->addWidget(lblFormatNote);
    auto* schemaBox =
        Labelled("Официальная схема XSD этой версии формата (необязательно; пусто — встроенная):",
                 eSchemaFile);
    schemaBox->removeWidget(eSchemaFile);
    schemaBox->addLayout(PathRow(eSchemaFile, btnSchemaFile));
    settingsBox->addLayout(schemaBox);
    settingsBox->addStretch();
    return page;
}

void TfMain::BuildCommandStrip() {
    aConvertFromExcel = new QAction(ConvertIcon(), U("&Сформировать XML  "), this);
    aConvertFromExcel->setObjectName(QStringLiteral("aConvertFromExcel"));
    aConvertFromExcel->setToolTip(U("Сформировать из файла Excel (Ctrl+Enter)"));
    // Ctrl+Enter from any field of the window, on the main keyboard and on the keypad.
    aConvertFromExcel->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    aConvertFromExcel->setShortcutContext(Qt::WindowShortcut);
    addAction(aConvertFromExcel);
    connect(aConvertFromExcel, &QAction::triggered, this, [this] { aConvertFromExcelExecute(); });

    aCheckXMLValid = new QAction(U("Проверить XML"), this);
    aCheckXMLValid->setObjectName(QStringLiteral("aCheckXMLValid"));
    aCheckXMLValid->setToolTip(U("Проверка XML-файла на соответствие XML-схеме"));
    aCheckXMLValid->setShortcut(QKeySequence(Qt::Key_F2));
    aCheckXMLValid->setShortcutContext(Qt::WindowShortcut);
    addAction(aCheckXMLValid);
    connect(aCheckXMLValid, &QAction::triggered, this, [this] { aCheckXMLValidExecute(); });

    auto* tbCommands = new QToolBar(this);
    tbCommands->setObjectName(QStringLiteral("tbCommands"));
    tbCommands->setMovable(false);
    tbCommands->setFloatable(false);
    tbCommands->setContextMenuPolicy(Qt::PreventContextMenu);
    tbCommands->setIconSize(QSize(24, 24));
    auto* button = new ConvertButton(tbCommands);
    button->setObjectName(QStringLiteral("btnConvertFromExcel"));
    button->setDefaultAction(aConvertFromExcel);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(24, 24));
    button->BeforeRelease = [this](QMouseEvent* e) {
        btnConvertFromExcelMouseUp(e->button(), e->modifiers(), e->buttons());
    };
    button->AfterRelease = [this] { FIsShiftDown = false; };
    btnConvertFromExcel = button;
    tbCommands->addWidget(button);
    // Framed at rest, so that it reads as a button. A tool bar makes its buttons flat until
    // hovered when they join it, so this comes after.
    button->setAutoRaise(false);
    // Beside it, "Прервать" (or Escape) stops the run under way; enabled only then.
    aStop = new QAction(U("Прер&вать"), this);
    aStop->setObjectName(QStringLiteral("aStop"));
    aStop->setToolTip(U("Прервать формирование XML (Esc)"));
    aStop->setShortcut(QKeySequence(Qt::Key_Escape));
    aStop->setShortcutContext(Qt::WindowShortcut);
    aStop->setEnabled(false);
    addAction(aStop);
    connect(aStop, &QAction::triggered, this, [this] { aStopExecute(); });
    btnStop = new QToolButton(tbCommands);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setDefaultAction(aStop);
    btnStop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnStop->setMinimumHeight(button->sizeHint().height());
    tbCommands->addWidget(btnStop);
    btnStop->setAutoRaise(false);
    // Forced output, in sight: a file is written despite the errors. Never kept between starts
    // and cleared after each run, so that a forced file is always asked for afresh (Shift with
    // the click does the same for one run).
    cbForce = new QCheckBox(U("Сформировать файл, несмотря на о&шибки"), tbCommands);
    cbForce->setObjectName(QStringLiteral("cbForce"));
    cbForce->setToolTip(
        U("XML файл будет сохранен и при ошибках в книге (их список — в «Сообщениях проверки»); "
          "то же — щелчок по «Сформировать XML» с нажатой клавишей Shift"));
    tbCommands->addWidget(cbForce);
    auto* spacer = new QWidget(tbCommands);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbCommands->addWidget(spacer);
    lblValidate = new LinkLabel(U("Валидация XML"), QColor(14, 58, 88), tbCommands);
    lblValidate->setObjectName(QStringLiteral("lblValidate"));
    lblValidate->setToolTip(U("Провести валидацию имеющегося XML"));
    lblValidate->setContentsMargins(0, 0, 8, 0);
    tbCommands->addWidget(lblValidate);
    connect(lblValidate, &LinkLabel::clicked, this, [this] {
        if (aCheckXMLValid->isEnabled()) aCheckXMLValidExecute();
    });
    addToolBar(Qt::BottomToolBarArea, tbCommands);

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(pbProgress, 1);
}

ConversionSettings TfMain::Settings() const {
    ConversionSettings s;
    s.CompanyName = eName->text();
    s.CompanyInn = eINN->text();
    s.CompanyKpp = eKPP->text();
    s.MriCode = eMRI->text();
    s.IfnsCode = eIFNS->text();
    s.CorrectionNumber = eCorrNo->text();
    s.LastActual = cbLastActual->isChecked();
    s.SourcePath = eExcel->text();
    s.DestinationFolder = edtXML2->text();
    s.Kind = KindOf(cbDataType);
    s.Layout = rb1C->isChecked() ? PartyIdLayout::Combined1C : PartyIdLayout::SeparateColumns;
    s.NumberDateDivider = eNumDateSFDivider->text();
    s.CurrencyCodeWithName = cbCurrCode->isChecked();
    s.TypedTotals = {e1->text()};
    s.Format = VersionOf(cbFormat);
    s.SchemaPath = eSchemaFile->text().trimmed();
    return s;
}

WindowPage TfMain::CurrentPage() const { return WindowPage(pcMain->currentIndex()); }

void TfMain::SetPrompts(WindowPrompts* prompts) {
    FPrompts = prompts ? prompts : FOwnPrompts.get();
}

void TfMain::SetDialogs(WindowDialogs* dialogs) {
    FDialogs = dialogs ? dialogs : FOwnDialogs.get();
}

void TfMain::SetUrlOpener(UrlOpener open) {
    if (open) {
        FOpenUrl = std::move(open);
        return;
    }
    // The launcher may give up a while later; the window is told then, if it is still there.
    FOpenUrl = [this](const QUrl& url) {
        const QPointer<TfMain> window(this);
        const QString folder = url.toLocalFile();
        return OpenFolderInDesktop(url, [window, folder] {
            if (window) window->TellFolderNotOpened(folder);
        });
    };
}

void TfMain::ShowPage(WindowPage page) { pcMain->setCurrentIndex(int(page)); }

std::vector<StoredProperty> TfMain::StoredProperties() {
    auto text = [](const char* name, QLineEdit* e) {
        return StoredProperty{QString::fromLatin1(name), [e] { return e->text(); },
                              [e](const QString& v) {
                                  e->setText(v);
                                  return true;
                              }};
    };
    auto flag = [](const char* name, std::function<bool()> get, std::function<void(bool)> set) {
        return StoredProperty{QString::fromLatin1(name), [get] { return BoolText(get()); },
                              [set](const QString& v) {
                                  bool b = false;
                                  if (!ParseBoolText(v, b)) return false;
                                  set(b);
                                  return true;
                              }};
    };
    // The checked state of a check box or a radio button.
    auto checked = [flag](const char* name, QAbstractButton* b) {
        return flag(
            name, [b] { return b->isChecked(); }, [b](bool on) { b->setChecked(on); });
    };
    QCheckBox* last = cbLastActual;
    QComboBox* kind = cbDataType;
    QComboBox* format = cbFormat;
    QWidget* window = this;
    return {
        text("eINN_Text", eINN),
        text("eKPP_Text", eKPP),
        text("eMRI_Text", eMRI),
        text("eName_Text", eName),
        text("eIFNS_Text", eIFNS),
        checked("cbLastActual_Checked", cbLastActual),
        flag(
            "cbLastActual_Enabled", [last, window] { return last->isEnabledTo(window); },
            [last](bool b) { last->setEnabled(b); }),
        text("eExcel_Text", eExcel),
        text("eCorrNo_Text", eCorrNo),
        text("edtXML2_Text", edtXML2),
        text("eNumDateSFDivider_Text", eNumDateSFDivider),
        checked("cbCurrCode_Checked", cbCurrCode),
        KindProperty([kind] { return KindOf(kind); },
                     [kind](BookKind k) { kind->setCurrentIndex(kind->findData(KindKey(k))); }),
        checked("rb1C_Checked", rb1C),
        checked("rbCust_Checked", rbCust),
        // The window's size (its normal size when it is maximized) and whether it is maximized.
        WindowSizeProperty("fMain_Width", true),
        WindowSizeProperty("fMain_Height", false),
        flag(
            "fMain_Maximized", [window] { return window->isMaximized(); },
            [window](bool b) {
                if (b) window->setWindowState(window->windowState() | Qt::WindowMaximized);
            }),
        VersionProperty([format] { return VersionOf(format); },
                        [format](FormatVersion v) {
                            format->setCurrentIndex(format->findText(VersionText(v)));
                        }),
        text("eSchemaFile_Text", eSchemaFile),
    };
}

StoredProperty TfMain::WindowSizeProperty(const char* name, bool width) {
    QWidget* window = this;
    auto get = [window, width] {
        const QRect normal = window->isMaximized() && window->normalGeometry().isValid()
                                 ? window->normalGeometry()
                                 : window->geometry();
        return QString::number(width ? normal.width() : normal.height());
    };
    auto set = [window, width](const QString& v) {
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < 100 || n > 100000) return false;
        window->resize(width ? n : window->width(), width ? window->height() : n);
        return true;
    };
    return StoredProperty{QString::fromLatin1(name), get, set};
}

void TfMain::CenterOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    // A size kept from a larger screen is cut to this one.
    const QRect room = s->availableGeometry();
    if (width() > room.width() || height() > room.height())
        resize(std::min(width(), room.width()), std::min(height(), room.height()));
    move(room.center() - rect().center());
}

void TfMain::FormCreate() {
    InitXMLFields(FColumns);
    FIsShiftDown = false;
}

void TfMain::FormShow() {
    try {
        if (std::unique_ptr<QSettings> store =
                OpenUserSettings(QCoreApplication::applicationName()))
            RestoreProperties(*store, StoredProperties());
    } catch (...) {
        // A store that cannot be read leaves the controls as they are.
    }
    if (eNumDateSFDivider->text().isEmpty()) eNumDateSFDivider->setText(QStringLiteral(" "));
    if (!isMaximized()) CenterOnScreen();
    // The first field that makes the file: the name above it is only the user's own note.
    eINN->setFocus();
    eCorrNoChange();
    setWindowTitle(ApplicationTitle() + QStringLiteral(" (ver. " ORVENDA_VERSION ")"));
    ShowPage(WindowPage::pgMain);
}

void TfMain::FormClose() {
    try {
        if (std::unique_ptr<QSettings> store =
                OpenUserSettings(QCoreApplication::applicationName()))
            SaveProperties(*store, StoredProperties());
    } catch (...) {
        // Settings that cannot be saved are lost; closing goes on.
    }
}

bool TfMain::eCorrNoKeyPress(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    return CorrNoKeyAccepted(key, text, modifiers);
}

void TfMain::eCorrNoChange() {
    int n = 0;
    // A text that is not an integer (empty while the user retypes it) changes nothing; the
    // convert command refuses it if it is still there.
    if (!CorrNoToInt(eCorrNo->text(), n)) return;
    cbLastActual->setEnabled(n > 0);
    if (n == 0) cbLastActual->setChecked(false);
}

void TfMain::eCorrNoExit() {
    if (Trimmed(eCorrNo->text()).isEmpty()) eCorrNo->setText(QStringLiteral("0"));
}

void TfMain::cbDataTypeChange() {
    // The page holds the typed total of the book, which only some kinds have.
    pcMain->setTabVisible(
        int(WindowPage::pgAdditional),
        !KindDescription(KindOf(cbDataType)).TypedTotals().empty());
}

void TfMain::btn1Click() {
    const QString path = FDialogs->ChooseSourceFile(eExcel->text());
    if (!path.isEmpty()) eExcel->setText(path);
}

void TfMain::btnXML2Click() {
    const QString path = FDialogs->ChooseFolder(edtXML2->text());
    if (!path.isEmpty()) edtXML2->setText(path);
}

void TfMain::btnConvertFromExcelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                        Qt::MouseButtons buttons) {
    // Only the left button clicks; what it finds held is what the click it ends asks for.
    if (button != Qt::LeftButton) return;
    FIsShiftDown =
        (modifiers & ~Qt::KeypadModifier) == Qt::ShiftModifier && buttons == Qt::NoButton;
}

void TfMain::aConvertFromExcelExecute() {
    if (FCommandRunning) return;
    // The check box, or the Shift of the click that started this run, says whether it is
    // forced; nothing carries over.
    const bool forced = FIsShiftDown || cbForce->isChecked();
    FIsShiftDown = false;
    HideSavedFile();  // the run clears the log, and the earlier run's path line with it
    // The run empties and refills the column table and the problems: the book page lets go of
    // them first, and shows them again once the run is over.
    tsBook->Clear();
    FProblems.Clear();
    FLogShowsRun = true;
    FProgress->Finish(BarState::bsIdle);
    if (!CorrectionNumberAccepted()) return;
    if (!TotalTaxAccepted()) return;
    // The input checks are the command's first step; made here, their box stands over a window
    // whose inputs can be corrected at once (the run, which makes them again, then passes them).
    const ConversionSettings settings = Settings();
    std::optional<InputCheckFailure> failure = CheckConvertInputs(settings);
    // A destination folder that is not there yet is offered to be made; declined or not made,
    // the run ends on the folder's field without a second box.
    const QString folder = settings.DestinationFolder;
    if (failure && failure->Focus == FocusControl::fcDestinationFolder &&
        QDir::isAbsolutePath(folder) && !QFileInfo::exists(folder)) {
        if (MakeDestinationFolder(folder)) {
            failure = CheckConvertInputs(settings);
        } else {
            FLog->Clear();
            ConvertResult declined;
            declined.Focus = FocusControl::fcDestinationFolder;
            FinishConvert(declined, forced);
            return;
        }
    }
    if (!failure) failure = CheckSchemaInput(settings);
    if (failure) {
        FLog->Clear();
        FPrompts->Information(failure->Message);
        ConvertResult rejected;
        rejected.Outcome = ConvertOutcome::coRejected;
        rejected.Page = failure->Page;
        rejected.Focus = failure->Focus;
        FinishConvert(rejected, forced);
        return;
    }
    // The worker reads copies of the inputs: the window's own stay the user's.
    struct Job {
        ConversionSettings Settings;
        RegionalSettings Regional = RegionalSettings::Russian();
        SheetOpener Open;
        ConvertResult Result;
    };
    auto job = std::make_shared<Job>();
    job->Settings = settings;
    job->Open = FOpenSheet
                    ? FOpenSheet
                    : SheetOpener([](const QString& path, bool automation,
                                     const RegionalSettings& rs, const ReadProgress& progress) {
                          return OpenSheet(path, automation, rs, progress);
                      });
    StartWorker(
        true,
        [this, job, forced](RunLink& link, const StopFlag& stop) {
            // Opening a large workbook takes a while: the bar shows that the run is busy until
            // the reader tells how far it has come.
            const SheetOpener open = [&link, job](const QString& path, bool automation,
                                                  const RegionalSettings& rs,
                                                  const ReadProgress& progress) {
                link.SetBusy(true);
                std::unique_ptr<SheetSource> sheet;
                try {
                    sheet = job->Open(path, automation, rs, progress);
                } catch (...) {
                    link.SetBusy(false);
                    throw;
                }
                if (!sheet) link.SetBusy(false);
                return sheet;
            };
            ConvertContext context{job->Settings,
                                   FColumns,
                                   link.Log(),
                                   link.Prompts(),
                                   link.Bar(),
                                   job->Regional,
                                   [&link](ConvertPage page) { link.ShowPage(page); },
                                   open,
                                   &FProblems};
            context.Stop = &stop;
            ConvertCommand command(context);
            job->Result = command.Execute(forced);
        },
        [this, job, forced] { FinishConvert(job->Result, forced); });
}

void TfMain::FinishConvert(const ConvertResult& result, bool forced) {
    EndBusyBar();
    // A run that was made (not one refused for its inputs, which are corrected and run again)
    // takes the forced output with it.
    if (result.Outcome != ConvertOutcome::coRejected) cbForce->setChecked(false);
    // A run that read no book leaves the page empty, and so does a stopped one (its book may be
    // read in part).
    if (result.Outcome != ConvertOutcome::coRejected &&
        result.Outcome != ConvertOutcome::coNoBook && result.Outcome != ConvertOutcome::coBusy &&
        result.Outcome != ConvertOutcome::coStopped)
        tsBook->Show(FColumns, FProblems);
    if (result.Outcome == ConvertOutcome::coSaved) {
        FSavedFolder = QFileInfo(result.OutputPath).absolutePath();
        lblSavedFile->setText(QFileInfo(result.OutputPath).fileName());
        lblSavedFile->setToolTip(QDir::toNativeSeparators(result.OutputPath));
        pnlSaved->show();
    } else if (result.Outcome == ConvertOutcome::coRejected) {
        ShowPage(result.Page == ConvertPage::cpMessages   ? WindowPage::pgMessages
                 : result.Page == ConvertPage::cpSettings ? WindowPage::pgSettings
                                                          : WindowPage::pgMain);
        FocusControlOf(result.Focus);
    } else if (result.Outcome == ConvertOutcome::coAborted) {
        FPrompts->Error(result.ErrorText);
    }
    if (result.Outcome != ConvertOutcome::coRejected) ShowLogEnd();
    ShowOutcomeOnBar(result, forced);
}

void TfMain::aStopExecute() {
    if (!FRun || !FRun->Stoppable) return;
    FRun->Stop.store(true);
    aStop->setEnabled(false);  // asked once; the run ends at its next line or block
}

void TfMain::StartWorker(bool stoppable, std::function<void(RunLink&, const StopFlag&)> work,
                         std::function<void()> done) {
    FCommandRunning = true;
    SetCommandsEnabled(false);
    SetInputsEnabled(false);
    FRun = std::make_unique<WorkerRun>();
    FRun->Stoppable = stoppable;
    FRun->Done = std::move(done);
    FRun->Link = std::make_unique<RunLink>(
        RunTargets{*FLog, *FProgress, *FPrompts,
                   [this](ConvertPage page) {
                       ShowPage(page == ConvertPage::cpMessages   ? WindowPage::pgMessages
                                : page == ConvertPage::cpSettings ? WindowPage::pgSettings
                                                                  : WindowPage::pgMain);
                   },
                   [this](bool on) {
                       if (on)
                           pbProgress->setRange(0, 0);
                       else
                           EndBusyBar();
                   }},
        FRun->Stop);
    WorkerRun* run = FRun.get();
    FRun->Thread.reset(QThread::create([run, work = std::move(work)] {
        try {
            work(*run->Link, run->Stop);
        } catch (const std::exception& e) {
            run->Failure = QString::fromUtf8(e.what());
        } catch (...) {
            run->Failure = U("Неизвестная ошибка");
        }
    }));
    connect(
        FRun->Thread.get(), &QThread::finished, this, [this] { EndWorker(); },
        Qt::QueuedConnection);
    aStop->setEnabled(stoppable);
    FRun->Thread->start();
}

void TfMain::EndWorker() {
    if (!FRun) return;
    FRun->Thread->wait();
    FRun->Link->Apply();  // what the run queued last
    const std::unique_ptr<WorkerRun> run = std::move(FRun);
    aStop->setEnabled(false);
    SetInputsEnabled(true);  // first: what the run ends with may put the focus on an input
    try {
        if (!run->Failure.isEmpty())
            FPrompts->Error(run->Failure);
        else if (run->Done)
            run->Done();
    } catch (const std::exception& e) {
        FPrompts->Error(QString::fromUtf8(e.what()));
    } catch (...) {
        FPrompts->Error(U("Неизвестная ошибка"));
    }
    FCommandRunning = false;
    SetCommandsEnabled(true);
    // Closed during the run: the window closes now that the run has ended.
    if (FCloseAfterRun) QTimer::singleShot(0, this, [this] { close(); });
}

void TfMain::SetInputsEnabled(bool enabled) {
    for (QWidget* page : {tsMain, tsAdditional, tsSettings}) page->setEnabled(enabled);
    cbForce->setEnabled(enabled);
}

bool TfMain::CorrectionNumberAccepted() {
    // Checked with the other inputs, before the book is read: a text that is no integer (one
    // pasted or kept from an earlier version) would otherwise end the run after reading it.
    eCorrNoExit();
    int n = 0;
    if (CorrNoToInt(eCorrNo->text(), n)) return true;
    FLog->Clear();
    FPrompts->Information(
        U("Номер корректировки \"%1\" указан неверно: он должен быть целым числом!")
            .arg(eCorrNo->text()));
    ShowPage(WindowPage::pgMain);
    eCorrNo->setFocus(Qt::OtherFocusReason);
    eCorrNo->selectAll();
    return false;
}

bool TfMain::MakeDestinationFolder(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    if (!FPrompts->Confirm(U("Каталог назначения \"%1\" не существует. Создать его?").arg(shown)))
        return false;
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) return true;
    FPrompts->Warning(U("Не удалось создать каталог назначения \"%1\".").arg(shown));
    return false;
}

bool TfMain::TotalTaxAccepted() {
    // Only the additional sheet adds and writes it; a text the total cannot take would
    // otherwise be blamed on the book's last line after the whole book was read.
    if (KindDescription(Settings().Kind).TypedTotals().empty() ||
        TypedTotalTaxAccepted(e1->text(), RegionalSettings::Russian().DecimalSeparator))
        return true;
    FLog->Clear();
    FPrompts->Information(U("Итоговая сумма налога по книге покупок \"%1\" указана неверно: она "
                            "должна быть числом, не более двух знаков после запятой, без "
                            "пробелов (например, 12345,67)!")
                              .arg(e1->text()));
    ShowPage(WindowPage::pgAdditional);
    e1->setFocus(Qt::OtherFocusReason);
    e1->selectAll();
    return false;
}

void TfMain::ShowOutcomeOnBar(const ConvertResult& result, bool forced) {
    switch (result.Outcome) {
        case ConvertOutcome::coSaved:
            if (result.ErrCount == 0)
                FProgress->Finish(BarState::bsDone, U("XML файл сохранен"));
            else
                FProgress->Finish(BarState::bsWarning,
                                  U("XML файл сохранен с ошибками: %1").arg(result.ErrCount));
            break;
        case ConvertOutcome::coNotSaved:
            if (!result.WriteFailure.isEmpty())  // the cause, which the log's line ends with
                FProgress->Finish(BarState::bsFailed,
                                  U("XML файл не сохранен: %1").arg(result.WriteFailure));
            else if (!forced && result.ErrCount > kErrorLimit)
                FProgress->Finish(
                    BarState::bsFailed,
                    U("Остановлено: более %1 ошибок, XML файл не сформирован").arg(kErrorLimit));
            else if (const QString only7a =
                         UnwrittenColumnsEndLine(FProblems, result.ErrCount, Settings().Kind,
                                                 result.Format,
                                                 U("с отметкой «несмотря на ошибки»"));
                     !only7a.isEmpty())
                FProgress->Finish(BarState::bsFailed, only7a);
            else
                FProgress->Finish(BarState::bsFailed,
                                  U("XML файл не сформирован, ошибок: %1. С ошибками: "
                                    "«Сформировать файл, несмотря на ошибки»")
                                      .arg(result.ErrCount));
            break;
        case ConvertOutcome::coNoBook:
            FProgress->Finish(BarState::bsFailed, U("Книга покупок не прочитана"));
            break;
        case ConvertOutcome::coAborted:
            FProgress->Finish(BarState::bsFailed, U("Выполнение прервано"));
            break;
        case ConvertOutcome::coStopped:
            FProgress->Finish(BarState::bsFailed, U("Прервано пользователем"));
            break;
        case ConvertOutcome::coRejected:
        case ConvertOutcome::coBusy:
            FProgress->Finish(BarState::bsIdle);
            break;
    }
}

void TfMain::aCheckXMLValidExecute() {
    if (FCommandRunning) return;
    // The file just written is usually the one to check.
    QString path;
    RunCommand([this, &path] { path = FDialogs->ChooseXmlFile(edtXML2->text()); });
    if (path.isEmpty()) return;
    HideSavedFile();
    FProgress->Finish(BarState::bsIdle);  // the bar told of a run the log no longer holds
    FLogShowsRun = false;                 // the check's lines replace the run's
    ShowPage(WindowPage::pgMessages);
    // The file is checked as its own kind and version; a line says when they differ from the
    // selection. A long file takes a while: the check goes on the worker thread too.
    const ConversionSettings settings = Settings();
    TCheckRequest request;
    request.Kind = settings.Kind;
    request.Selected = settings.Format;
    request.SchemaPath = settings.SchemaPath;
    auto valid = std::make_shared<bool>(false);
    StartWorker(
        false,
        [path, request, valid](RunLink& link, const StopFlag&) {
            *valid = CheckXmlValid(link.Log(), path, request);
        },
        [this, valid] {
            ShowLogEnd();
            // The verdict on the bar as well, green or red, as a conversion's.
            if (*valid)
                FProgress->Finish(BarState::bsDone, U("Проверка завершена: ошибок нет"));
            else
                FProgress->Finish(BarState::bsFailed, U("XML файл не прошел проверку"));
        });
}

void TfMain::ShowLogEnd() {
    // The panel under the log may just have appeared: the log takes its final height first,
    // then shows its last line.
    if (QLayout* layout = tsMessages->layout()) layout->activate();
    // The start of the last line, so that the view stays at the left edge, where a line's
    // meaning begins (the end of a long path would hide it).
    mLog->moveCursor(QTextCursor::End);
    mLog->moveCursor(QTextCursor::StartOfBlock);
    mLog->ensureCursorVisible();
    FLog->KeepLeftEdge();
}

void TfMain::EndBusyBar() {
    if (pbProgress->maximum() != 0) return;
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
}

void TfMain::HideSavedFile() {
    pnlSaved->hide();
    FSavedFolder.clear();
}

void TfMain::btnOpenFolderClick() {
    if (FSavedFolder.isEmpty()) return;
    if (!FOpenUrl(QUrl::fromLocalFile(FSavedFolder))) TellFolderNotOpened(FSavedFolder);
}

void TfMain::TellFolderNotOpened(const QString& folder) {
    // Where no program opens folders, the user still learns where the file is; the box's text
    // can be selected and copied.
    FPrompts->Warning(U("Не найдена программа, которая открывает каталоги.\r\nXML файл "
                        "сохранен в каталоге:\r\n%1")
                          .arg(QDir::toNativeSeparators(folder)));
}

void TfMain::aSaveLogExecute() {
    if (FCommandRunning) return;
    // Offered first: the destination folder when it exists, else the user's home folder.
    const QString folder = QFileInfo(edtXML2->text()).isDir() ? edtXML2->text() : QDir::homePath();
    const QString path =
        FDialogs->ChooseLogFile(QDir(folder).filePath(U("Сообщения проверки.txt")));
    if (path.isEmpty()) return;
    // The file appears whole or not at all: QSaveFile writes a temporary file and renames it
    // (flushed first: its commit would take a failed last write for success).
    QSaveFile file(path);
    const QStringList lines = FLog->Lines();
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size() ||
        !file.flush() || !file.commit()) {
        FPrompts->Warning(U("Не удалось сохранить файл \"%1\".\r\n%2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

void TfMain::aSaveSchemaExecute() {
    if (FCommandRunning) return;
    const TBookFormat& format = BookFormatOf(KindOf(cbDataType), VersionOf(cbFormat));
    // Offered beside the official schema when one is given, else in the destination folder; its
    // name says it is the program's own, so it never takes the place of an official file.
    const QFileInfo official(eSchemaFile->text().trimmed());
    const QString folder = official.isFile()                    ? official.absolutePath()
                           : QFileInfo(edtXML2->text()).isDir() ? edtXML2->text()
                                                                : QDir::homePath();
    const QString name =
        QFileInfo(SchemaFileName(format)).completeBaseName() + U(" (встроенная).xsd");
    const QString path = FDialogs->ChooseSchemaFile(QDir(folder).filePath(name));
    if (path.isEmpty()) return;
    // The same bytes as orvenda-cli schema writes; whole or not at all.
    const QByteArray bytes = SchemaBytes(format);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        FPrompts->Warning(U("Не удалось сохранить файл \"%1\".\r\n%2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    statusBar()->showMessage(
        U("Встроенная схема формата %1, %2, сохранена в файл \"%3\".")
            .arg(VersionText(format.Version), U(format.KindName), QDir::toNativeSeparators(path)),
        15000);
}

bool TfMain::mLogDblClick(int logLine) {
    if (!FLogShowsRun || FCommandRunning) return false;
    const BookModel& book = tsBook->Model();
    if (!book.IndexOfProblem(book.ProblemOfLogLine(logLine)).isValid()) return false;
    ShowPage(WindowPage::pgBook);
    return tsBook->ShowProblemOfLogLine(logLine);
}

void TfMain::ShowLogMenu(const QPoint& pos) {
    std::unique_ptr<QMenu> menu(mLog->createStandardContextMenu(pos));
    menu->addSeparator();
    menu->addAction(aSaveLog);
    menu->exec(mLog->viewport()->mapToGlobal(pos));
}

void TfMain::FocusControlOf(FocusControl control) {
    QWidget* target = nullptr;
    switch (control) {
        case FocusControl::fcInn:
            target = eINN;
            break;
        case FocusControl::fcKpp:
            target = eKPP;
            break;
        case FocusControl::fcSourceBrowse:
            target = btn1;
            break;
        case FocusControl::fcDestinationFolder:
            target = edtXML2;
            break;
        case FocusControl::fcDivider:
            target = eNumDateSFDivider;
            break;
        case FocusControl::fcMri:
            target = eMRI;
            break;
        case FocusControl::fcIfns:
            target = eIFNS;
            break;
        case FocusControl::fcSchema:
            target = eSchemaFile;
            break;
        case FocusControl::fcCorrection:
            target = eCorrNo;
            break;
        case FocusControl::fcNone:
            break;
    }
    if (target && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

void TfMain::SetCommandsEnabled(bool enabled) {
    aConvertFromExcel->setEnabled(enabled);
    aCheckXMLValid->setEnabled(enabled);
    lblValidate->setEnabled(enabled);
    aSaveLog->setEnabled(enabled);
}

template <class F>
void TfMain::RunCommand(F&& command) {
    if (FCommandRunning) return;
    struct Guard {
        TfMain* w;
        ~Guard() {
            w->FCommandRunning = false;
            w->SetCommandsEnabled(true);
        }
    };
    FCommandRunning = true;
    SetCommandsEnabled(false);
    Guard guard{this};
    try {
        command();
    } catch (const std::exception& e) {
        FPrompts->Error(QString::fromUtf8(e.what()));
    } catch (...) {
        FPrompts->Error(U("Неизвестная ошибка"));
    }
}

void TfMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShown || event->spontaneous()) return;
    FShown = true;
    FormShow();
}

void TfMain::closeEvent(QCloseEvent* event) {
    if (FRun) {
        // A run is never left going on behind a closed window: closing stops it (when the user
        // says so), and the window closes once it has ended, leaving no file.
        event->ignore();
        if (FCloseAfterRun) return;
        if (!FRun->Stoppable || FPrompts->Confirm(U("Прервать формирование?"))) {
            if (!FRun) {  // the run ended while the question was open
                FormClose();
                event->accept();
                return;
            }
            FCloseAfterRun = true;
            aStopExecute();
        }
        return;
    }
    FormClose();
    event->accept();
}

void TfMain::FitFormatNote() {
    const int width = lblFormatNote->contentsRect().width();
    if (width <= 0) return;
    int height = 0;
    for (FormatVersion v : FormatVersions())
        height = std::max(
            height, lblFormatNote->fontMetrics()
                        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, VersionNote(v))
                        .height());
    const QMargins m = lblFormatNote->contentsMargins();
    lblFormatNote->setMinimumHeight(height + m.top() + m.bottom());
}

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblFormatNote && event->type() == QEvent::Resize) FitFormatNote();
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (AcceptWorkbookDrag(static_cast<QDropEvent*>(event), false)) return true;
            break;
        case QEvent::Drop:
            if (AcceptWorkbookDrag(static_cast<QDropEvent*>(event), true)) return true;
            break;
        default:
            break;
    }
    if (watched == mLog->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (mLogDblClick(mLog->cursorForPosition(pos).blockNumber())) return true;
    }
    if (watched == eCorrNo) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!eCorrNoKeyPress(key->key(), key->text(), key->modifiers())) return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another control; not the window losing activation.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                eCorrNoExit();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfMain::AcceptWorkbookDrag(QDropEvent* event, bool drop) {
    const QString path = DroppedWorkbook(event->mimeData());
    if (path.isEmpty() || FRun) return false;  // the inputs stay as they are during a run
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (drop) {
        eExcel->setText(path);
        ShowPage(WindowPage::pgMain);
    }
    return true;
}

void TfMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!AcceptWorkbookDrag(event, false)) event->ignore();
}

void TfMain::dragMoveEvent(QDragMoveEvent* event) {
    if (!AcceptWorkbookDrag(event, false)) event->ignore();
}

void TfMain::dropEvent(QDropEvent* event) {
    if (!AcceptWorkbookDrag(event, true)) event->ignore();
}

}  // namespace orv
