"""What the IDML corpus checks share: reading a part with xmllint --xpath and
recording where dsmodel's reading differs from it."""
import re
import subprocess

failures = []


def xpath(path, expression):
    result = subprocess.run(["xmllint", "--xpath", expression, path], capture_output=True, text=True)
    return result.stdout[:-1] if result.stdout.endswith("\n") else result.stdout


def decode(text):
    return (text.replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
            .replace("&apos;", "'").replace("&amp;", "&"))


def attributes(path, expression, name):
    # Attribute nodes print as name="value", one per line.
    out = xpath(path, expression)
    return [decode(value) for value in re.findall(r'\b' + name + r'="([^"]*)"', out)]


def string(path, expression):
    return decode(xpath(path, f"string({expression})"))


def unprefixed(text):
    return text[4:] if text.startswith("$ID/") else text


def expect(package, what, got, wanted):
    if got != wanted:
        failures.append(f"{package}: {what}: read {got!r}, xmllint {wanted!r}")
