#!/usr/bin/python3
"""Writes realistic purchase books for benchmarks and examples.

A book has a few title rows, a row of column titles, the numbered header row "1".."19" (book
column 10, the seller's INN and KPP, spans two sheet columns under one merged header; in the 1C layout it is one "INN/KPP" cell, and book columns 3
and 7 span two sheet columns instead, the number and the typed date, as 1C exports them), and N book
lines with Russian seller names, valid INN/KPP, invoice numbers with dates, payment documents,
typed dates and amounts. openpyxl writes the first .xlsx; LibreOffice (headless) then saves the
.xls and .xlsx that are measured, so the files are the ones a real spreadsheet application writes;
the .ods is LibreOffice's own save of that .xlsx.

With --book sales (or sales-additional) it writes a sales book instead (or its additional sheet):
the header row of the form's column numbers 1, 2, 3, 3а, 3б, 4 … 19 with lettered columns as
texts, each cost and tax column titled with its rate, buyers instead of sellers, and a "Всего"
row of the sums per column below the lines. --form 2021 is the form with 14/17 at 20 % and
14а/17а at 18 %; --form 2026 adds column 11а and puts 22 % in 14/17 and "20 or 18 %" in 14а/17а.
The columns whose XML names are not known (3а, 3б, 11а) stay empty. The benchmark's sales book
of a million lines: make_books.py bench/data 1000000 --xlsx --book sales --prefix sales-book

usage: make_books.py OUTDIR N [N ...] [--xls] [--xlsx] [--ods] [--seed S] [--layout separate|1c]
                     [--book purchase|sales|sales-additional] [--form 2021|2026] [--prefix P]
"""
import argparse
import datetime
import os
import random
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.utils import get_column_letter

TITLES = [
    "№ п/п", "Код вида операции", "Номер и дата счета-фактуры продавца",
    "Номер и дата исправления счета-фактуры продавца",
    "Номер и дата корректировочного счета-фактуры продавца",
    "Номер и дата исправления корректировочного счета-фактуры продавца",
    "Номер и дата документа, подтверждающего уплату налога",
    "Дата принятия на учет товаров (работ, услуг), имущественных прав",
    "Наименование продавца", "ИНН/КПП продавца", "Наименование посредника",
    "ИНН/КПП посредника", "Наименование и код валюты",
    "Стоимость покупок по счету-фактуре, включая НДС",
    "Сумма НДС по счету-фактуре, принимаемая к вычету",
    "Регистрационный номер партии товара", "Код единицы измерения",
    "Количество товара", "Стоимость товара без НДС в рублях",
]

NAMES = ["Ромашка", "Василёк", "Северный ветер", "Уральские самоцветы", "Техснаб",
         "Волга-Трейд", "Сибирский лес", "Альфа-Сервис", "Карельский камень", "Приокские зори",
         "Стройкомплект", "Торговый дом «Заря»", "Агрохолдинг Кубань", "Балтийская верфь"]
FORMS = ["ООО", "АО", "ПАО", "ЗАО"]


def inn10(rng):
    d = [rng.randint(1, 9), rng.randint(0, 9)] + [rng.randint(0, 9) for _ in range(7)]
    w = [2, 4, 10, 3, 5, 9, 4, 6, 8]
    d.append(sum(a * b for a, b in zip(d, w)) % 11 % 10)
    return "".join(map(str, d))


def inn12(rng):
    d = [rng.randint(1, 9), rng.randint(0, 9)] + [rng.randint(0, 9) for _ in range(8)]
    w11 = [7, 2, 4, 10, 3, 5, 9, 4, 6, 8]
    d.append(sum(a * b for a, b in zip(d, w11)) % 11 % 10)
    w12 = [3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8]
    d.append(sum(a * b for a, b in zip(d, w12)) % 11 % 10)
    return "".join(map(str, d))


def kpp(inn, rng):
    return inn[:4] + rng.choice(["01", "43", "45"]) + "%03d" % rng.randint(1, 999)


def write_book(path, n, seed=1, layout="separate"):
    """Writes an .xlsx purchase book of n lines with openpyxl."""
    rng = random.Random(seed)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Книга покупок"
    ws["A1"] = "Книга покупок"
    ws["A2"] = "Покупатель: ООО «Орвенда-Тест»"
    ws["A3"] = "Период: 1 квартал 2021 г."
    separate = layout == "separate"
    # Sheet columns of the book columns; some book columns span two sheet columns.
    wide = {10} if separate else {3, 7}
    cols = {}
    c = 1
    for k in range(1, 20):
        cols[k] = c
        c += 2 if k in wide else 1
    for k in range(1, 20):
        ws.cell(row=5, column=cols[k], value=TITLES[k - 1])
        ws.cell(row=6, column=cols[k], value=k)
    for k in wide:
        for r in (5, 6):
            ws.merge_cells(start_row=r, start_column=cols[k], end_row=r, end_column=cols[k] + 1)
    base = datetime.date(2021, 1, 1)
    sellers = []
    for _ in range(max(10, min(n, 500))):
        if rng.random() < 0.15:
            inn = inn12(rng)
            sellers.append(("ИП " + rng.choice(["Иванов И.И.", "Петрова А.С.", "Сидоренко В.В."]), inn, ""))
        else:
            inn = inn10(rng)
            sellers.append(("%s «%s»" % (rng.choice(FORMS), rng.choice(NAMES)), inn, kpp(inn, rng)))
    for i in range(1, n + 1):
        r = 6 + i
        name, inn, kp = rng.choice(sellers)
        day = base + datetime.timedelta(days=rng.randint(0, 89))
        paid = day + datetime.timedelta(days=rng.randint(0, 10))
        amount = round(rng.uniform(100, 500000), 2)
        vat = round(amount * 20 / 120, 2)
        invoice = rng.randint(1, 99999)
        payment = rng.randint(1, 9999) if rng.random() < 0.3 else None
        row = {
            1: i,
            2: rng.choice(["01", "01", "01", "02", "06", "13"]),
            3: "%d от %s" % (invoice, day.strftime("%d.%m.%Y")) if separate else invoice,
            7: None if payment is None else
               ("%d от %s" % (payment, paid.strftime("%d.%m.%Y")) if separate else payment),
            8: day,
            9: name,
            11: None,
            13: "643" if rng.random() < 0.1 else None,
            14: amount,
            15: vat,
        }
        for k, v in row.items():
            if v is not None:
                cell = ws.cell(row=r, column=cols[k], value=v)
                if k == 8:
                    cell.number_format = "DD.MM.YYYY"
                elif k in (14, 15):
                    cell.number_format = "#,##0.00"
        if not separate:
            ws.cell(row=r, column=cols[3] + 1, value=day).number_format = "DD.MM.YYYY"
            if payment is not None:
                ws.cell(row=r, column=cols[7] + 1, value=paid).number_format = "DD.MM.YYYY"
        if separate:
            ws.cell(row=r, column=cols[10], value=inn)
            if kp:
                ws.cell(row=r, column=cols[10] + 1, value=kp)
        else:
            ws.cell(row=r, column=cols[10], value=inn + ("/" + kp if kp else ""))
    for k in range(1, 20):
        ws.column_dimensions[get_column_letter(cols[k])].width = 14
    wb.save(path)


# The sales book's columns in sheet order: the label of the header row (a number, or a text for a
# lettered column) and the column's title. The rate of each cost and tax column is in its title;
# the 2021 form spells it in words ("20 процентов"), the 2026 form with a sign ("22 %"), as both
# are met in books.
SALES_COST = ("Стоимость продаж, облагаемых налогом, по счету-фактуре, разница стоимости по "
              "корректировочному счету-фактуре (без налога) в рублях и копейках, по ставке ")
SALES_TAX = ("Сумма налога по счету-фактуре, разница суммы налога по корректировочному "
             "счету-фактуре в рублях и копейках, по ставке ")
SALES_WITH_TAX = ("Стоимость продаж по счету-фактуре, разница стоимости по корректировочному "
                  "счету-фактуре (включая налог) ")


def sales_columns(form):
    """The (label, title) of every column of a sales book of that form, left to right."""
    if form == "2021":
        rates = {"14": "20 процентов", "14а": "18 процентов", "15": "10 процентов",
                 "16": "0 процентов", "17": "20 процентов", "17а": "18 процентов",
                 "18": "10 процентов"}
    else:
        rates = {"14": "22 %", "14а": "20 или 18 %", "15": "10 %", "16": "0 %", "17": "22 %",
                 "17а": "20 или 18 %", "18": "10 %"}
    cols = [
        ("1", "№ п/п"), ("2", "Код вида операции"),
        ("3", "Номер и дата счета-фактуры продавца"),
        ("3а", "Регистрационный номер декларации на товары или регистрационный номер партии "
               "товара, подлежащего прослеживаемости"),
        ("3б", "Код вида товара"),
        ("4", "Номер и дата исправления счета-фактуры продавца"),
        ("5", "Номер и дата корректировочного счета-фактуры продавца"),
        ("6", "Номер и дата исправления корректировочного счета-фактуры продавца"),
        ("7", "Наименование покупателя"), ("8", "ИНН/КПП покупателя"),
        ("9", "Наименование посредника (комиссионера, агента)"),
        ("10", "ИНН/КПП посредника (комиссионера, агента)"),
        ("11", "Номер и дата документа, подтверждающего оплату"),
    ]
    if form == "2026":
        cols.append(("11а", "Номер и дата счета-фактуры, выставленного при получении оплаты, "
                            "частичной оплаты в счет предстоящих поставок"))
    cols += [
        ("12", "Наименование и код валюты"),
        ("13а", SALES_WITH_TAX + "в валюте счета-фактуры"),
        ("13б", SALES_WITH_TAX + "в рублях и копейках"),
    ]
    for label in ("14", "14а", "15", "16"):
        cols.append((label, SALES_COST + rates[label]))
    for label in ("17", "17а", "18"):
        cols.append((label, SALES_TAX + rates[label]))
    cols.append(("19", "Стоимость продаж, освобождаемых от налога, по счету-фактуре, разница "
                       "стоимости по корректировочному счету-фактуре в рублях и копейках"))
    return cols


# The kinds of sales lines and how often each comes, per form: (kind, weight). "agent" is a sale
# at the main rate through an intermediary, "corrected" one on a corrected invoice (column 4),
# "old-rate" a corrective invoice (column 5) to a shipment of a year of the older rate.
SALES_MIX = {
    "2021": [("main", 46), ("agent", 4), ("reduced", 12), ("mixed", 8), ("advance", 10),
             ("export", 5), ("exempt", 7), ("corrected", 5), ("old-rate", 3)],
    "2026": [("main", 44), ("agent", 4), ("reduced", 12), ("mixed", 8), ("advance", 10),
             ("export", 5), ("exempt", 7), ("corrected", 4), ("old-rate", 6)],
}


def money(x):
    """Rounds to kopecks, half up as invoices do (a product like 0.125 may be stored just below)."""
    return round(x + 1e-9, 2)


def sales_line(rng, kind, form):
    """The operation code of one line of a kind, its values by label (costs, taxes and the
    columns 12, 13а, 13б, 19) and the old rate of a correction at one (else None). The main rate
    is 20 % in the 2021 form, 22 % in the 2026 form; the old rate (corrective invoices to earlier
    shipments) 18 % in 2021, 20 % (sometimes 18 %) in 2026."""
    main = 20 if form == "2021" else 22
    v = {}
    code = "01"
    old = None
    if kind in ("main", "agent", "corrected"):
        cost = money(rng.uniform(500, 900000))
        v["14"], v["17"] = cost, money(cost * main / 100)
    elif kind == "reduced":
        cost = money(rng.uniform(100, 200000))
        v["15"], v["18"] = cost, money(cost * 0.10)
    elif kind == "mixed":
        a, b = money(rng.uniform(500, 300000)), money(rng.uniform(100, 100000))
        v["14"], v["17"] = a, money(a * main / 100)
        v["15"], v["18"] = b, money(b * 0.10)
    elif kind == "advance":
        code = "02"
        paid = money(rng.uniform(10000, 2000000))
        v["13б"], v["17"] = paid, money(paid * main / (100 + main))
        return code, v, None
    elif kind == "export":
        usd = money(rng.uniform(1000, 60000))
        rub = money(usd * rng.uniform(72.5, 76.5) if form == "2021" else usd * rng.uniform(78, 92))
        v["12"], v["13а"], v["16"] = "840", usd, rub
    elif kind == "exempt":
        v["19"] = money(rng.uniform(1000, 150000))
    elif kind == "old-rate":
        code = "18"
        old = 18 if form == "2021" or rng.random() < 0.25 else 20
        cost = money(rng.uniform(500, 80000))
        v["14а"], v["17а"] = cost, money(cost * old / 100)
    v["13б"] = money(sum(v.get(k, 0) for k in ("14", "14а", "15", "16", "17", "17а", "18", "19")))
    return code, v, old


def earlier_date(rng, rate):
    """A date of the years a rate was the main one: 18 % until 2018, 20 % from 2019 to 2025."""
    first, last = (datetime.date(2016, 1, 1), datetime.date(2018, 12, 31)) if rate == 18 else \
        (datetime.date(2019, 1, 1), datetime.date(2025, 12, 31))
    return first + datetime.timedelta(days=rng.randint(0, (last - first).days))


def write_sales_book(path, n, seed=1, layout="separate", form="2021", additional=False):
    """Writes an .xlsx sales book (or its additional sheet) of n lines with openpyxl."""
    rng = random.Random(seed)
    wb = openpyxl.Workbook()
    ws = wb.active
    year = 2021 if form == "2021" else 2026
    if additional:
        ws.title = "Доп. лист книги продаж"
        titles = ["Дополнительный лист книги продаж № 1",
                  "Продавец: ООО «Орвенда-Тест», ИНН/КПП 7799000005/779901001",
                  "Дополнительный лист оформлен по книге продаж за 1 квартал %d г." % year,
                  "Дата составления: 15.07.%d" % year]
    else:
        ws.title = "Книга продаж"
        titles = ["Книга продаж",
                  "Продавец: ООО «Орвенда-Тест», ИНН/КПП 7799000005/779901001",
                  "Продажа за период с 01.01.%d по 31.03.%d" % (year, year)]
    for i, t in enumerate(titles):
        ws.cell(row=i + 1, column=1, value=t)
    head = len(titles) + 3  # the row of column numbers; the titles are the row above it
    columns = sales_columns(form)
    separate = layout == "separate"
    # Book columns that span two sheet columns: the INN and KPP of the parties, or in the 1C
    # layout the number and date of each document.
    wide = {"8", "10"} if separate else {"3", "4", "5", "6", "11", "11а"}
    cols = {}
    c = 1
    for label, title in columns:
        cols[label] = c
        ws.cell(row=head - 1, column=c, value=title)
        ws.cell(row=head, column=c, value=int(label) if label.isdigit() else label)
        if label in wide:
            for r in (head - 1, head):
                ws.merge_cells(start_row=r, start_column=c, end_row=r, end_column=c + 1)
        c += 2 if label in wide else 1
    buyers = []
    for _ in range(max(10, min(n, 500))):
        if rng.random() < 0.15:
            buyers.append(("ИП " + rng.choice(["Кузнецов А.В.", "Орлова Е.Н.", "Гаврилов С.П."]),
                           inn12(rng), ""))
        else:
            inn = inn10(rng)
            name = "%s «%s»" % (rng.choice(FORMS), rng.choice(NAMES))
            buyers.append((name, inn, kpp(inn, rng)))
    kinds = [k for k, _ in SALES_MIX[form]]
    weights = [w for _, w in SALES_MIX[form]]
    # The first lines show every kind once, so a short example book has each; then the mix.
    first = kinds[:]
    rng.shuffle(first)
    base = datetime.date(year, 1, 1)
    totals = {}

    def document(number, date, r, label):
        if separate:
            text = "%s от %s" % (number, date.strftime("%d.%m.%Y"))
            ws.cell(row=r, column=cols[label], value=text)
        else:
            ws.cell(row=r, column=cols[label], value=number)
            ws.cell(row=r, column=cols[label] + 1, value=date).number_format = "DD.MM.YYYY"

    def party(inn, kp, r, label):
        if separate:
            ws.cell(row=r, column=cols[label], value=inn)
            if kp:
                ws.cell(row=r, column=cols[label] + 1, value=kp)
        else:
            ws.cell(row=r, column=cols[label], value=inn + ("/" + kp if kp else ""))

    for i in range(1, n + 1):
        r = head + i
        kind = first[i - 1] if i <= len(first) else rng.choices(kinds, weights)[0]
        # The lines follow the days of the quarter, as a book is kept.
        day = base + datetime.timedelta(days=(i - 1) * 90 // n)
        code, amounts, old = sales_line(rng, kind, form)
        name, inn, kp = rng.choice(buyers)
        ws.cell(row=r, column=cols["1"], value=i)
        ws.cell(row=r, column=cols["2"], value=code)
        prefix = "А-" if kind == "advance" else ""
        invoice = "%s%d" % (prefix, rng.randint(1, 99999))
        if kind == "old-rate":
            # A corrective invoice to an invoice of an earlier year.
            document(rng.randint(1, 99999), earlier_date(rng, old), r, "3")
            document("К-%d" % rng.randint(1, 999), day, r, "5")
        else:
            document(invoice, day, r, "3")
        if kind == "corrected":
            document(1, day + datetime.timedelta(days=rng.randint(1, 20)), r, "4")
        if kind == "advance":
            paid = day - datetime.timedelta(days=rng.randint(0, 4))
            document(rng.randint(1, 9999), paid, r, "11")
        ws.cell(row=r, column=cols["7"], value=name)
        party(inn, kp, r, "8")
        if kind == "agent":
            agent, ainn, akpp = rng.choice([b for b in buyers[:4] if b[1] != inn][:3])
            ws.cell(row=r, column=cols["9"], value=agent)
            party(ainn, akpp, r, "10")
        for label, value in amounts.items():
            cell = ws.cell(row=r, column=cols[label], value=value)
            if label != "12":
                cell.number_format = "#,##0.00"
                totals[label] = totals.get(label, 0) + round(value * 100)
    # The row of totals: no line (column 1 stays empty), "Всего" in the buyer's name column. The
    # sums are kept in kopecks, so a book of a million lines totals exactly.
    r = head + n + 1
    ws.cell(row=r, column=cols["7"], value="Всего")
    for label in ("13б", "14", "14а", "15", "16", "17", "17а", "18", "19"):
        cell = ws.cell(row=r, column=cols[label], value=totals.get(label, 0) / 100)
        cell.number_format = "#,##0.00"
    for label, _ in columns:
        ws.column_dimensions[get_column_letter(cols[label])].width = 14
    wb.save(path)


def soffice_convert(src, outdir, fmt):
    """Saves src as fmt ("xls", "xlsx" or "ods") into outdir with LibreOffice headless."""
    filters = {"xls": "xls:MS Excel 97", "xlsx": "xlsx:Calc MS Excel 2007 XML", "ods": "ods:calc8"}
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                        "--convert-to", filters[fmt], "--outdir", outdir, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("sizes", nargs="+", type=int)
    ap.add_argument("--xls", action="store_true")
    ap.add_argument("--xlsx", action="store_true")
    ap.add_argument("--ods", action="store_true")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--layout", choices=["separate", "1c"], default="separate")
    ap.add_argument("--prefix", default="book")
    ap.add_argument("--book", choices=["purchase", "sales", "sales-additional"],
                    default="purchase")
    ap.add_argument("--form", choices=["2021", "2026"], default="2021",
                    help="the sales book's form (the purchase book has one)")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    for n in a.sizes:
        stem = "%s-%d" % (a.prefix, n)
        with tempfile.TemporaryDirectory() as tmp:
            raw = os.path.join(tmp, stem + ".xlsx")
            if a.book == "purchase":
                write_book(raw, n, a.seed, a.layout)
            else:
                write_sales_book(raw, n, a.seed, a.layout, a.form, a.book == "sales-additional")
            if a.xls:
                if n > 65000:
                    sys.exit("an .xls sheet holds at most 65,536 rows")
                soffice_convert(raw, a.outdir, "xls")
            if a.xlsx or a.ods:
                conv = os.path.join(tmp, "lo")
                os.makedirs(conv)
                soffice_convert(raw, conv, "xlsx")
                if a.ods:
                    soffice_convert(os.path.join(conv, stem + ".xlsx"), a.outdir, "ods")
                if a.xlsx:
                    shutil.move(os.path.join(conv, stem + ".xlsx"),
                                os.path.join(a.outdir, stem + ".xlsx"))
        print("wrote", stem, file=sys.stderr)


if __name__ == "__main__":
    main()
