# Run by Scribus's script host: opens the IDML package given as the first
# argument, saves it as the Scribus document given as the second and writes
# "saved" or "error TEXT" to the file given as the third.
import sys

import scribus

package, target, report_path = sys.argv[1], sys.argv[2], sys.argv[3]
with open(report_path, "w") as report:
    try:
        scribus.openDoc(package)
        scribus.saveDocAs(target)
        report.write("saved\n")
    except Exception as error:  # Scribus raises its own error kinds
        report.write("error %s\n" % error)
if scribus.haveDoc():
    scribus.closeDoc()
