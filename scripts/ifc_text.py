"""What the generators of IFC files (make-instanced-ifc.py, make-office-ifc.py) share: the instance writer, numbers
and GlobalIds as STEP text."""


class Writer:
    def __init__(self, out):
        self.out = out
        self.next_id = 1

    def add(self, text):
        """Writes instance `text` (without its id) and answers its id."""
        n = self.next_id
        self.next_id += 1
        self.out.write(f"#{n}={text};\n")
        return n


def number(x, decimals=6):
    """`x` as a STEP real with at most `decimals` decimals, trailing zeros dropped ("12.5", "3.0")."""
    text = f"{x:.{decimals}f}".rstrip("0")
    return text + "0" if text.endswith(".") else text


def global_id(n):
    """A 22-character IFC GlobalId made from a number."""
    alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"
    text = ""
    for _ in range(22):
        text = alphabet[n % 64] + text
        n //= 64
    return text
