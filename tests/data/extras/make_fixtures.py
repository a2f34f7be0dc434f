#!/usr/bin/python3
"""Pictures with orientation, colour profiles and transparency, each beside what Pillow (an
independent reader) shows for it: NAME.png/.jpg is the file, NAME.ppm the upright sRGB picture a
colour-managed viewer shows, NAME.pgm its opacity. Usage: make_fixtures.py OUT CMYK.icc ADOBE.icc"""
import io
import sys

from PIL import Image, ImageCms, ImageOps

out, cmyk_icc, adobe_icc = sys.argv[1:4]
SRGB = ImageCms.createProfile("sRGB")
BPC = ImageCms.FLAGS["BLACKPOINTCOMPENSATION"]


def base(width=7, height=5):
    """Every pixel its own colour, so that a turned or mirrored picture shows."""
    im = Image.new("RGB", (width, height))
    im.putdata([((37 * x + 11 * y) % 256, (19 * y + 5 * x + 90) % 256, (250 - 23 * x - 31 * y) % 256)
                for y in range(height) for x in range(width)])
    return im


def save_expected(name, im):
    im.convert("RGB").save(f"{out}/{name}.ppm")


# EXIF orientation: PNG (eXIf chunk) and JPEG (APP1), every value.
for n in range(1, 9):
    exif = Image.Exif()
    exif[0x0112] = n
    picture = base()
    picture.save(f"{out}/orient{n}.png", exif=exif.tobytes())
    save_expected(f"orient{n}.png", ImageOps.exif_transpose(Image.open(f"{out}/orient{n}.png")))
    picture.resize((32, 24)).save(f"{out}/orient{n}.jpg", quality=95, exif=exif.tobytes())
    save_expected(f"orient{n}.jpg", ImageOps.exif_transpose(Image.open(f"{out}/orient{n}.jpg")))

# Adobe RGB pixels with their profile, as PNG (iCCP) and JPEG (APP2).
adobe = open(adobe_icc, "rb").read()
photo = base(40, 30)
photo.putpixel((0, 0), (254, 0, 0))
photo.putpixel((1, 0), (10, 254, 0))
for ext, options in (("png", {}), ("jpg", {"quality": 95})):
    photo.save(f"{out}/adobe.{ext}", icc_profile=adobe, **options)
    read = Image.open(f"{out}/adobe.{ext}")
    shown = ImageCms.profileToProfile(read.convert("RGB"), ImageCms.ImageCmsProfile(io.BytesIO(adobe)), SRGB,
                                      renderingIntent=ImageCms.Intent.RELATIVE_COLORIMETRIC, flags=BPC,
                                      outputMode="RGB")
    save_expected(f"adobe.{ext}", shown)

# CMYK JPEG with its profile (Adobe marker, inverted samples as Pillow writes them).
cmyk = open(cmyk_icc, "rb").read()
ink = Image.new("CMYK", (24, 16))
ink.putdata([((13 * x) % 256, (17 * y) % 256, (9 * x + 7 * y) % 256, (x * y) % 200)
             for y in range(16) for x in range(24)])
ink.save(f"{out}/cmyk.jpg", quality=95, icc_profile=cmyk)
read = Image.open(f"{out}/cmyk.jpg")
save_expected("cmyk.jpg", ImageCms.profileToProfile(read, ImageCms.ImageCmsProfile(io.BytesIO(cmyk)), SRGB,
                                                    renderingIntent=ImageCms.Intent.PERCEPTUAL, outputMode="RGB"))

# Transparency: an antialiased disc on a transparent background as RGBA and grey-alpha, a palette
# with tRNS, and grey and RGB pictures with a tRNS colour.
disc = Image.new("RGBA", (12, 10), (0, 0, 0, 0))
disc.putdata([(200, 40 + 10 * x, 30 * y % 256, max(0, min(255, 400 - 40 * ((x - 6) ** 2 + (y - 5) ** 2) // 2)))
              for y in range(10) for x in range(12)])
disc.save(f"{out}/rgba.png")
disc.convert("LA").save(f"{out}/la.png")
disc.convert("RGB").quantize(16).save(f"{out}/palette.png", transparency=bytes([0, 255, 60, 200, 127, 128]))
grey = Image.new("L", (6, 4))
grey.putdata([(40 * i) % 256 for i in range(24)])
grey.save(f"{out}/grey-trns.png", transparency=80)
rgb = base(6, 4)
rgb.putpixel((2, 1), (1, 2, 3))
rgb.putpixel((5, 3), (1, 2, 3))
rgb.save(f"{out}/rgb-trns.png", transparency=(1, 2, 3))
for name in ("rgba", "la", "palette", "grey-trns", "rgb-trns"):
    read = Image.open(f"{out}/{name}.png").convert("RGBA")
    save_expected(f"{name}.png", read)
    read.getchannel("A").save(f"{out}/{name}.png.pgm")

# Files the plug-ins read: a GIF with a transparent index, a lossless WebP with alpha, a WebP with
# an EXIF orientation and an Adobe RGB profile, and an Adobe RGB TIFF.
indexed = Image.new("P", (9, 7))
indexed.putpalette([v for i in range(16) for v in (16 * i, 255 - 16 * i, 90)])
indexed.putdata([(x + 2 * y) % 16 for y in range(7) for x in range(9)])
indexed.save(f"{out}/indexed.gif", transparency=5)
disc.save(f"{out}/disc.webp", lossless=True)
for name in ("indexed.gif", "disc.webp"):
    read = Image.open(f"{out}/{name}").convert("RGBA")
    save_expected(name, read)
    read.getchannel("A").save(f"{out}/{name}.pgm")
exif = Image.Exif()
exif[0x0112] = 6
photo.save(f"{out}/adobe6.webp", lossless=True, exif=exif.tobytes(), icc_profile=adobe)
photo.save(f"{out}/adobe.tif", icc_profile=adobe)
exif[0x0112] = 8
photo.save(f"{out}/adobe8.tif", icc_profile=adobe, exif=exif)
# Pillow turns a TIFF file upright by its orientation itself when it loads it (keeping the tag).
for name in ("adobe6.webp", "adobe.tif", "adobe8.tif"):
    read = Image.open(f"{out}/{name}")
    read.load()
    upright = read if name.endswith(".tif") else ImageOps.exif_transpose(read)
    shown = ImageCms.profileToProfile(upright.convert("RGB"), ImageCms.ImageCmsProfile(io.BytesIO(adobe)), SRGB,
                                      renderingIntent=ImageCms.Intent.RELATIVE_COLORIMETRIC, flags=BPC,
                                      outputMode="RGB")
    save_expected(name, shown)
