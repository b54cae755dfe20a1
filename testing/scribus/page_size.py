# Run by Scribus's script host: opens the IDML package given as the first
# argument and writes "pages N size W H" (points) or "error TEXT" to the file
# given as the second.
import sys

import scribus

package, report_path = sys.argv[1], sys.argv[2]
with open(report_path, "w") as report:
    try:
        scribus.openDoc(package)
        scribus.setUnit(scribus.UNIT_POINTS)
        width, height = scribus.getPageSize()
        report.write("pages %d size %.2f %.2f\n" % (scribus.pageCount(), width, height))
    except Exception as error:  # Scribus raises its own error kinds
        report.write("error %s\n" % error)
if scribus.haveDoc():
    scribus.closeDoc()
