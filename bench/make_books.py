#!/usr/bin/python3
"""Writes realistic purchase books for benchmarks and examples.

A book has a few title rows, a row of column titles, the numbered header row "1".."19" (book
column 10, the seller's INN and KPP, spans two sheet columns under one merged header; in the 1C layout it is one "INN/KPP" cell, and book columns 3
and 7 span two sheet columns instead, the number and the typed date, as 1C exports them), and N book
lines with Russian seller names, valid INN/KPP, invoice numbers with dates, payment documents,
typed dates and amounts. openpyxl writes the first .xlsx; LibreOffice (headless) then saves the
.xls and .xlsx that are measured, so the files are the ones a real spreadsheet application writes;
the .ods is LibreOffice's own save of that .xlsx.

usage: make_books.py OUTDIR N [N ...] [--xls] [--xlsx] [--ods] [--seed S] [--layout separate|1c]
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
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    for n in a.sizes:
        stem = "%s-%d" % (a.prefix, n)
        with tempfile.TemporaryDirectory() as tmp:
            raw = os.path.join(tmp, stem + ".xlsx")
            write_book(raw, n, a.seed, a.layout)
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
