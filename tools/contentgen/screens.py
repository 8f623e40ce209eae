#!/usr/bin/env python3
"""Writes the game's interface: the "Canvas" object of resources/Scenes/Main.scene.json (begin, home
with the garage, HUD with the weapon picker, victory screen, coin counter, lose screen, unlock
pop-up) and the templates the screens copy (resources/Interface: a garage tile, a weapon entry, a
money particle).

Laid out for the 720 x 1280 portrait reference. Pictures are the generated ones under UI/ (white
shapes tinted here); titles and numbers use the display face. Run by hand after changing it; the
output is committed. References inside the scene are paths from the "Game" root.
"""
import json
import os

HERE = os.path.dirname(__file__)
RESOURCES = os.path.join(HERE, "..", "..", "resources")
SCENE = os.path.join(RESOURCES, "Scenes", "Main.scene.json")
INTERFACE = os.path.join(RESOURCES, "Interface")

DISPLAY = "Fonts/LeagueSpartan-Bold"
BODY = "Fonts/DejaVuSans-Bold"

# Palette.
WHITE = "#FFFFFF"
INK = "#1B2236"
NAVY = "#232C45"
YELLOW = "#FFC928"
GOLD = "#FFD23F"
GREEN = "#2FB34A"
GREEN_DARK = "#176B28"
ORANGE = "#FF9A1F"
ORANGE_DARK = "#9A4A00"
BLUE = "#1FA8F0"
RED = "#F2484B"
SHADE = [0.04, 0.06, 0.12, 0.55]

# Text alignments (rows top to bottom, columns left to right).
UPPER_LEFT, UPPER_CENTER, UPPER_RIGHT, MIDDLE_LEFT, CENTER, MIDDLE_RIGHT, LOWER_LEFT, LOWER_CENTER, LOWER_RIGHT = range(9)

SIMPLE, FILLED, SLICED = 0, 1, 2

# The connectivity manager takes its overlay once it has the field for it.
NO_INTERNET_OVERLAY = True


# ---- Building blocks ----

def rect(anchor_min, anchor_max, offset_min, offset_max, pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
         "offsetMin": list(offset_min), "offsetMax": list(offset_max)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def stretch(left=0, bottom=0, right=0, top=0):
    return rect([0, 0], [1, 1], [left, bottom], [-right, -top])


def at(anchor, size, pos=(0, 0), pivot=None):
    """A rectangle of `size` whose pivot sits `pos` from the anchor point."""
    px, py = pivot or (0.5, 0.5)
    w, h = size
    x, y = pos
    return rect(anchor, anchor, [x - w * px, y - h * py], [x + w * (1 - px), y + h * (1 - py)], pivot)


def obj(name, rect_component, components=(), children=(), active=True):
    o = {"name": name, "components": [rect_component] + list(components)}
    if children:
        o["children"] = list(children)
    if not active:
        o["active"] = False
    return o


def image(color=WHITE, sprite=None, kind=SIMPLE, border=None, ppu=None, raycast=True, **extra):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if kind != SIMPLE:
        c["imageType"] = kind
    if border:
        c["border"] = list(border)
    if ppu:
        c["pixelsPerUnitMultiplier"] = ppu
    if not raycast:
        c["raycastTarget"] = False
    c.update(extra)
    return c


def text(value, size, color=WHITE, align=CENTER, font=DISPLAY, outline=None, outline_width=0, best_fit=False):
    """A text component; see translated() for words the kit translates."""
    c = {"type": "Text", "text": value, "fontSize": size, "alignment": align, "color": color, "font": font,
         "raycastTarget": False}
    if outline:
        c["outlineColor"] = outline
        c["outlineWidth"] = outline_width or 3
    if best_fit:
        c["bestFit"] = True
        c["bestFitMinSize"] = 14
    return c


def label(name, value, size, rect_component, translate=True, **kw):
    """A text object; its words are a translation key unless `translate` is off (numbers)."""
    components = [text(value, size, **kw)]
    if translate:
        components.append({"type": "I18nElement", "_key": value})
    return obj(name, rect_component, components)


def pill_button(name, rect_component, color, caption, caption_size, outline, path, icon=None, caption_name="Label",
                children=(), disabled=None):
    """A rounded button (the sliced button picture) with a caption and an optional icon on its left."""
    kids = []
    if icon:
        kids.append(obj("Icon", rect([0, 0.5], [0, 0.5], [22, -30], [82, 30]), [image(WHITE, icon, raycast=False)]))
        kids.append(obj(caption_name, stretch(left=70), [text(caption, caption_size, outline=outline, outline_width=3),
                                                         {"type": "I18nElement", "_key": caption}]))
    else:
        kids.append(obj(caption_name, stretch(), [text(caption, caption_size, outline=outline, outline_width=3),
                                                  {"type": "I18nElement", "_key": caption}]))
    button = {"type": "Button", "targetGraphic": path}
    if disabled:
        button["disabledColor"] = disabled
    return obj(name, rect_component,
               [image(color, "UI/button", SLICED, [30, 30, 30, 30]), button],
               kids + list(children))


def round_button(name, rect_component, icon, path, color=NAVY, icon_color=WHITE):
    return obj(name, rect_component,
               [image(color, "UI/circle"), {"type": "Button", "targetGraphic": path}],
               [obj("Icon", stretch(18, 18, 18, 18), [image(icon_color, icon, raycast=False)])])


def shade_panel(name, rect_component, color=None, children=()):
    return obj(name, rect_component, [image(color or [0.11, 0.13, 0.21, 0.86], "UI/panel", SLICED, [40, 40, 40, 40])],
               children)


# ---- Screens ----

G = "Game/Canvas/"


def menu_coin():
    p = G + "MenuCoin/"
    return obj("MenuCoin", stretch(), [{"type": "MenuCoin", "iCoin": p + "Panel/Icon", "tNbCoins": p + "Panel/Amount"}], [
        obj("Panel", at([1, 1], (230, 76), (-24, -26), pivot=(1, 1)),
            [image([0.05, 0.07, 0.13, 0.62], "UI/button", SLICED, [30, 30, 30, 30], raycast=False)], [
                obj("Icon", rect([0, 0.5], [0, 0.5], [6, -34], [74, 34]), [image(WHITE, "UI/coin", raycast=False)]),
                label("Amount", "100", 46, stretch(left=78, right=18), translate=False, align=MIDDLE_RIGHT, outline=INK),
            ]),
    ])


def menu_begin():
    p = G + "MenuBegin/"
    return obj("MenuBegin", stretch(), [{"type": "MenuBegin", "bPlay": p + "PlayButton", "bSettings": p + "Settings"}], [
        obj("TitleGlow", at([0.5, 1], (760, 380), (0, -250)), [image([1, 0.82, 0.25, 0.35], "UI/glow", raycast=False)]),
        label("Title", "WRECKYARD", 118, rect([0, 1], [1, 1], [16, -330], [-16, -170]), color=GOLD, outline="#3A1F0B",
              outline_width=6),
        label("Subtitle", "wreck it, sell it, pick the next one", 34, rect([0, 1], [1, 1], [30, -392], [-30, -332]),
              font=BODY, outline=INK, outline_width=3),
        pill_button("PlayButton", at([0.5, 0], (440, 150), (0, 250)), GREEN, "PLAY", 82, GREEN_DARK, p + "PlayButton"),
        round_button("Settings", at([0, 1], (92, 92), (24, -26), pivot=(0, 1)), "UI/icon_settings", p + "Settings"),
    ])


def car_tile():
    """The garage tile template: card, car picture, price button, video badge."""
    return {"name": "CarTile", "components": [
        {"type": "RectTransform"},
        image(WHITE, "UI/tile", SLICED, [40, 40, 40, 40], raycast=False),
        {"type": "UiCarsItem", "iCar": "Picture", "bBuy": "Buy", "tPrice": "Buy/Price", "iBuy": "Buy", "iAds": "Ads"},
    ], "children": [
        obj("Picture", stretch(8, 70, 8, 8)),
        obj("Buy", rect([0, 0], [1, 0], [12, 12], [-12, 74]),
            [image(BLUE, "UI/button", SLICED, [30, 30, 30, 30], ppu=1.4),
             {"type": "Button", "targetGraphic": "Buy", "disabledColor": [0.62, 0.62, 0.62, 1.0]}], [
                obj("Coin", rect([0, 0.5], [0, 0.5], [14, -22], [58, 22]), [image(WHITE, "UI/coin", raycast=False)]),
                label("Price", "0", 38, stretch(left=56, right=10), translate=False, outline=INK, outline_width=3),
            ]),
        obj("Ads", at([1, 1], (64, 64), (-10, -10), pivot=(1, 1)), [image(ORANGE, "UI/circle", raycast=False)], [
            obj("Icon", stretch(12, 12, 12, 12), [image(WHITE, "UI/icon_video", raycast=False)]),
        ], active=False),
    ]}


def menu_home():
    p = G + "MenuHome/"
    garage = p + "Garage/"
    return obj("MenuHome", stretch(), [{
        "type": "MenuHome", "bSettings": p + "Settings", "uiCars": garage + "Cars", "bLeft": p + "Header/Left",
        "bRight": p + "Header/Right", "tGarage": p + "Header/Title/Text", "tPriceGarage": garage + "NextGarage/Unlock/Price",
        "UINextGarage": garage + "NextGarage", "bUnlock": garage + "NextGarage/Unlock"}], [
        round_button("Settings", at([0, 1], (92, 92), (24, -26), pivot=(0, 1)), "UI/icon_settings", p + "Settings"),
        obj("Header", rect([0, 1], [1, 1], [0, -250], [0, -130]), [], [
            round_button("Left", at([0, 0.5], (96, 96), (70, 0)), "UI/icon_left", p + "Header/Left", color=BLUE),
            round_button("Right", at([1, 0.5], (96, 96), (-70, 0)), "UI/icon_right", p + "Header/Right", color=BLUE),
            obj("Title", stretch(130, 0, 130, 0), [], [
                label("Text", "Garage 1", 64, stretch(), translate=False, outline=INK, outline_width=5),
            ]),
        ]),
        shade_panel("Garage", rect([0, 0], [1, 1], [18, 262], [-18, -262]), children=[
            obj("Cars", stretch(10, 10, 10, 10), [
                {"type": "UiCars", "pfMenuCarsItem": "@Interface/CarTile", "container": garage + "Cars"},
                {"type": "GridLayoutGroup", "cellSize": [316, 240], "spacing": [20, 14], "constraintCount": 2,
                 "childAlignment": CENTER},
            ]),
            obj("NextGarage", stretch(), [image([0.06, 0.08, 0.14, 0.9], "UI/panel", SLICED, [40, 40, 40, 40])], [
                obj("Lock", at([0.5, 0.62], (150, 150)), [image(WHITE, "UI/icon_lock", raycast=False)]),
                label("Caption", "A new garage is waiting", 40, rect([0, 0.5], [1, 0.5], [20, -40], [-20, 20]),
                      font=BODY, outline=INK),
                pill_button("Unlock", at([0.5, 0.3], (360, 120)), GREEN, "UNLOCK", 52, GREEN_DARK,
                            garage + "NextGarage/Unlock", disabled=[0.6, 0.6, 0.6, 0.8], children=[
                                obj("Price", at([0.5, 0], (200, 40), (0, -30)), [text("0", 32, outline=INK)]),
                            ]),
            ], active=False),
        ]),
        # Above the banner's 100 pixels.
        obj("NeedCash", at([0.5, 0], (380, 104), (20, 180)), [
            {"type": "NeedCash", "value": 150, "bNeedCash": p + "NeedCash", "text": p + "NeedCash/Amount"},
            image(ORANGE, "UI/button", SLICED, [30, 30, 30, 30]),
            {"type": "Button", "targetGraphic": p + "NeedCash", "disabledColor": [0.7, 0.7, 0.7, 0.5]}], [
            obj("Video", rect([0, 0.5], [0, 0.5], [20, -32], [84, 32]), [image(WHITE, "UI/icon_video", raycast=False)]),
            label("Amount", "+150", 52, stretch(left=90, right=86), translate=False, outline=ORANGE_DARK, outline_width=3),
            obj("Coin", rect([1, 0.5], [1, 0.5], [-82, -30], [-22, 30]), [image(WHITE, "UI/coin", raycast=False)]),
        ]),
    ])


def weapon_entry():
    return {"name": "WeaponEntry", "components": [
        {"type": "RectTransform", "offsetMin": [-95, -95], "offsetMax": [95, 95]},
        image(WHITE, "UI/tile", SLICED, [40, 40, 40, 40], ppu=1.6),
        {"type": "Button", "targetGraphic": "."},
        {"type": "UIItemMenuElement", "Ads": "Ads", "icon": "Icon"},
    ], "children": [
        obj("Icon", stretch(16, 16, 16, 16), [image(WHITE, raycast=False, preserveAspect=True)]),
        obj("Ads", at([1, 1], (70, 70), (8, 8), pivot=(1, 1)), [image(ORANGE, "UI/circle", raycast=False)], [
            obj("Icon", stretch(13, 13, 13, 13), [image(WHITE, "UI/icon_video", raycast=False)]),
        ], active=False),
    ]}


def money_particle():
    return {"name": "MoneyParticle", "components": [
        at([0.5, 0.5], (58, 58)),
        image(WHITE, "UI/coin", raycast=False),
        {"type": "ParticlesController"},
    ]}


def weapon_picker(p):
    picker = p + "UIItemMenu/"
    return obj("UIItemMenu", stretch(), [
        {"type": "UIItemMenu", "scrollView": picker + "Panel", "backgroundAds": picker + "Panel/VideoOffer"}], [
        # Slid by its local position: -500 below the screen, 150 up when shown.
        obj("Panel", at([0.5, 0], (690, 330), (0, 0), pivot=(0.5, 0)),
            [image([0.1, 0.12, 0.2, 0.93], "UI/panel", SLICED, [40, 40, 40, 40])], [
                label("Title", "CHOOSE YOUR WEAPON", 40, rect([0, 1], [1, 1], [20, -74], [-20, -20]), outline=INK),
                obj("VideoOffer", at([1, 0], (230, 250), (-120, 130)), [image([1, 0.6, 0.1, 0.55], "UI/glow", raycast=False)], [
                    label("Caption", "FREE WITH A VIDEO", 22, rect([0, 0], [1, 0], [0, -6], [0, 28]), color=WHITE,
                          outline=ORANGE_DARK, outline_width=2),
                ]),
                obj("Content", rect([0, 0], [1, 1], [20, 40], [-20, -80]), [
                    {"type": "HorizontalLayoutGroup", "spacing": 30, "childAlignment": CENTER}]),
            ]),
    ])


def menu_game():
    p = G + "MenuGame/"
    top = p + "Top/"
    return obj("MenuGame", stretch(), [{
        "type": "MenuGame", "bBack": top + "Back", "levelActual": top + "Level/Number", "slider": top + "Bar/Fill",
        "weaponSelection": p + "UIItemMenu", "tMessage": p + "Message", "bNext": p + "Next", "noAmmo": p + "NoAmmo",
        "ammoBarFill": p + "Ammo/Fill", "boost": p + "Boost"}], [
        obj("Top", rect([0, 1], [1, 1], [0, -200], [0, 0]), [], [
            round_button("Back", at([0, 1], (92, 92), (24, -26), pivot=(0, 1)), "UI/icon_back", top + "Back"),
            obj("Level", at([0.5, 1], (240, 84), (0, -22), pivot=(0.5, 1)), [], [
                label("Caption", "LEVEL", 26, rect([0, 1], [1, 1], [0, -28], [0, 0]), color=GOLD, outline=INK,
                      outline_width=2),
                label("Number", "1", 56, rect([0, 0], [1, 1], [0, 0], [0, -26]), translate=False, outline=INK, outline_width=4),
            ]),
            obj("Bar", at([0.5, 1], (460, 40), (0, -128), pivot=(0.5, 1)),
                [image([0.05, 0.07, 0.13, 0.7], "UI/bar", SLICED, [24, 24, 24, 24], raycast=False)], [
                    obj("Fill", stretch(5, 5, 5, 5), [image(ORANGE, "UI/bar", FILLED, raycast=False, fillAmount=0.057)]),
                    label("Caption", "DESTRUCTION", 20, stretch(), outline=INK, outline_width=2),
                ]),
        ]),
        obj("Ammo", at([1, 0.5], (34, 320), (-30, 60), pivot=(1, 0.5)),
            [image([0.05, 0.07, 0.13, 0.7], "UI/bar", raycast=False)], [
                obj("Fill", stretch(5, 5, 5, 5), [image(YELLOW, "UI/bar", FILLED, raycast=False, fillMethod=1,
                                                      fillAmount=1)]),
                obj("Icon", at([0.5, 1], (54, 54), (0, 8), pivot=(0.5, 0)), [image(WHITE, "UI/icon_ammo", raycast=False)]),
            ]),
        # The charge of a weapon that charges, shown only while one is held.
        obj("Gauge", at([0.5, 0], (120, 120), (0, 0)), [{"type": "GaugeWeapon", "iFill": p + "Gauge/Charge/Fill",
                                                         "iBackground": p + "Gauge/Charge"}], [
            obj("Charge", at([0.5, 0], (360, 44), (0, 400)),
                [image([0.05, 0.07, 0.13, 0.75], "UI/bar", SLICED, [24, 24, 24, 24], raycast=False)], [
                    obj("Fill", stretch(5, 5, 5, 5), [image(BLUE, "UI/bar", FILLED, raycast=False, fillAmount=0)]),
                ], active=False),
        ]),
        obj("NoAmmo", at([0.5, 0.5], (420, 80), (0, -80)), [], [
            label("Text", "OUT OF AMMO", 48, stretch(), color=RED, outline=INK, outline_width=4)], active=False),
        # Just above the next button, over the platform's front edge: never over the car.
        obj("Message", at([0.5, 0], (700, 150), (0, 385)), [
            text("Victory!", 120, color=GOLD, outline="#3A1F0B", outline_width=6)], active=False),
        pill_button("Next", at([0.5, 0], (400, 136), (0, 230)), GREEN, "NEXT", 72, GREEN_DARK, p + "Next",
                    icon="UI/icon_next"),
        boost(p),
        weapon_picker(p),
    ])


# ---- The boost offer (on the HUD's left edge) ----

# The offer is a tab on the left edge: slid by its x position, 0 shown and -343 hidden; a little of
# it always lies past the edge so that its rounded end never shows there.
BOOST_TAB = (340, 124)
BOOST_TAB_HIDDEN_PART = 36
BOOST_Y = 210


def edge_tab(size, y):
    w, h = size
    return at([0, 0.5], size, (0, y), pivot=(BOOST_TAB_HIDDEN_PART / w, 0.5))


def boost_effect(name, color, outline, icon, caption):
    """The badge that stays on the left edge while a boost of that kind runs."""
    return obj(name, edge_tab((340, 96), BOOST_Y), [image(color, "UI/button", SLICED, [30, 30, 30, 30], raycast=False)], [
        obj("Icon", rect([0, 0.5], [0, 0.5], [BOOST_TAB_HIDDEN_PART + 12, -32], [BOOST_TAB_HIDDEN_PART + 76, 32]),
            [image(WHITE, icon, raycast=False)]),
        obj("Label", stretch(left=BOOST_TAB_HIDDEN_PART + 84, right=14),
            [text(caption, 30, outline=outline, outline_width=2, best_fit=True), {"type": "I18nElement", "_key": caption}]),
    ], active=False)


def boost(p):
    b = p + "Boost/"
    return obj("Boost", stretch(), [{
        "type": "Boost", "bBoost": b + "Offer", "bBoostSwitchWeapon": b + "SwitchWeapon", "iBoost": b + "Offer/Icon",
        "sDamage": "UI/icon_boost_damage", "sSpeed": "UI/icon_boost_speed", "sAmmo": "UI/icon_boost_ammo",
        "effectDamage": b + "Damage", "effectSpeed": b + "Speed", "effectAmmo": b + "Ammo"}], [
        boost_effect("Damage", RED, "#7A1416", "UI/icon_boost_damage", "DOUBLE DAMAGE"),
        boost_effect("Speed", BLUE, "#0B4D73", "UI/icon_boost_speed", "FAST ATTACKS"),
        boost_effect("Ammo", GOLD, ORANGE_DARK, "UI/icon_boost_ammo", "UNLIMITED AMMO"),
        # Under the running ammunition boost's badge.
        obj("SwitchWeapon", edge_tab((340, 104), BOOST_Y - 112),
            [image(GREEN, "UI/button", SLICED, [30, 30, 30, 30]), {"type": "Button", "targetGraphic": b + "SwitchWeapon"}], [
                obj("Icon", rect([0, 0.5], [0, 0.5], [BOOST_TAB_HIDDEN_PART + 12, -32], [BOOST_TAB_HIDDEN_PART + 76, 32]),
                    [image(WHITE, "UI/icon_switch", raycast=False)]),
                obj("Label", stretch(left=BOOST_TAB_HIDDEN_PART + 84, right=14),
                    [text("SWITCH WEAPON", 30, outline=GREEN_DARK, outline_width=2, best_fit=True),
                     {"type": "I18nElement", "_key": "SWITCH WEAPON"}]),
            ], active=False),
        obj("Offer", edge_tab(BOOST_TAB, BOOST_Y),
            [image(ORANGE, "UI/button", SLICED, [30, 30, 30, 30]),
             {"type": "Button", "targetGraphic": b + "Offer", "disabledColor": [0.62, 0.6, 0.58, 1]}], [
                # The kind's picture; the boost sets it with each offer.
                obj("Icon", rect([0, 0.5], [0, 0.5], [BOOST_TAB_HIDDEN_PART + 10, -42], [BOOST_TAB_HIDDEN_PART + 94, 42]),
                    [image(WHITE, "UI/icon_boost_damage", raycast=False)]),
                obj("Label", stretch(left=BOOST_TAB_HIDDEN_PART + 100, right=20, top=10, bottom=36),
                    [text("BOOST", 50, outline=ORANGE_DARK, outline_width=3, best_fit=True),
                     {"type": "I18nElement", "_key": "BOOST"}]),
                # "FREE" with the video mark before it, centred under the caption.
                obj("Free", at([0, 0], (150, 34), (BOOST_TAB_HIDDEN_PART + 100 + 92, 28)), [], [
                    obj("Video", rect([0, 0.5], [0, 0.5], [0, -15], [38, 15]), [image(WHITE, "UI/icon_video", raycast=False)]),
                    obj("Label", stretch(left=46), [text("FREE", 26, align=MIDDLE_LEFT, outline=ORANGE_DARK, outline_width=2,
                                                         best_fit=True), {"type": "I18nElement", "_key": "FREE"}]),
                ]),
            ]),
    ])


def buyer(name, x, path, button_name, color, caption, outline, icon=None):
    return obj(name, at([0.5, 0.5], (330, 560), (x, -90)), [
        {"type": "UICharacter", "iBubble": path + "Bubble", "iCharacter": path + "Face", "tPrice": path + "Bubble/Price"}], [
        obj("Face", at([0.5, 0.5], (280, 280), (0, 10)), [image(WHITE, raycast=False, preserveAspect=True)]),
        obj("Bubble", at([0.5, 1], (300, 150), (0, 0), pivot=(0.5, 1)), [image(WHITE, raycast=False)], [
            # The bubble's body is its upper three quarters (the tail hangs below).
            obj("Coin", rect([0, 0.62], [0, 0.62], [52, -28], [108, 28]), [image(WHITE, "UI/coin", raycast=False)]),
            label("Price", "0", 62, rect([0, 0.25], [1, 1], [116, 0], [-20, 0]), translate=False, color=INK, align=MIDDLE_LEFT),
        ]),
        pill_button(button_name, at([0.5, 0], (300, 116), (0, 58)), color, caption, 50, outline, path + button_name,
                    icon=icon, disabled=[0.62, 0.62, 0.62, 0.6]),
    ])


def menu_win():
    p = G + "MenuWin/"
    return obj("MenuWin", stretch(), [{
        "type": "MenuWin", "moneyParticle": "@Interface/MoneyParticle", "character1": p + "LowBuyer",
        "character2": p + "HighBuyer", "bSell": p + "LowBuyer/Sell", "bRewarded": p + "HighBuyer/SellHigh"}], [
        obj("Shade", stretch(), [image([0.04, 0.05, 0.1, 0.62], raycast=False)]),
        obj("Rays", at([0.5, 0.5], (1100, 1100), (0, 40)), [image([1, 0.85, 0.4, 0.18], "UI/rays", raycast=False)]),
        label("Title", "WRECKED!", 110, rect([0, 1], [1, 1], [10, -330], [-10, -170]), color=GOLD, outline="#3A1F0B",
              outline_width=6),
        label("Subtitle", "Two buyers want the wreck", 36, rect([0, 1], [1, 1], [20, -400], [-20, -336]), font=BODY,
              outline=INK, outline_width=3),
        buyer("LowBuyer", -178, p + "LowBuyer/", "Sell", GREEN, "SELL", GREEN_DARK),
        buyer("HighBuyer", 178, p + "HighBuyer/", "SellHigh", ORANGE, "SELL", ORANGE_DARK, icon="UI/icon_video"),
    ])


def menu_lose():
    p = G + "MenuLose/"
    return obj("MenuLose", stretch(), [{"type": "MenuLose", "bRetry": p + "Panel/Retry"}], [
        shade_panel("Panel", at([0.5, 0.5], (560, 420)), children=[
            label("Title", "WRECKED TOO SOON", 50, rect([0, 1], [1, 1], [20, -140], [-20, -40]), outline=INK),
            pill_button("Retry", at([0.5, 0], (340, 120), (0, 110)), GREEN, "RETRY", 56, GREEN_DARK, p + "Panel/Retry"),
        ]),
    ], active=False)


def unlock_popup():
    p = G + "UnlockPopUp/"
    return obj("UnlockPopUp", stretch(), [{"type": "UnlockPopUp", "icon": p + "Panel/Icon", "button": p + "Panel/Take"}], [
        obj("Shade", stretch(), [image(SHADE)]),
        shade_panel("Panel", at([0.5, 0.5], (580, 620)), children=[
            label("Title", "NEW WEAPON!", 64, rect([0, 1], [1, 1], [20, -130], [-20, -36]), color=GOLD, outline=INK,
                  outline_width=4),
            obj("Icon", at([0.5, 0.55], (380, 260)), [image(WHITE, raycast=False, preserveAspect=True)]),
            pill_button("Take", at([0.5, 0], (340, 120), (0, 100)), GREEN, "TAKE IT", 52, GREEN_DARK, p + "Panel/Take"),
        ]),
    ], active=False)


def canvas():
    return {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
        menu_home(), menu_begin(), menu_game(), menu_win(), menu_lose(), menu_coin(), unlock_popup()]}


def switch(name, path, icon, caption):
    """A settings switch: a round button tinted white (on) or grey (off), with its caption."""
    # The icon is the button's graphic: white while the setting is on, grey while it is off.
    return obj(name, rect([0, 0], [0, 0], [0, 0], [150, 190]), [], [
        obj("Button", at([0.5, 1], (120, 120), (0, 0), pivot=(0.5, 1)),
            [image(BLUE, "UI/circle"), {"type": "Button", "targetGraphic": path + name + "/Button/Icon"}],
            [obj("Icon", stretch(22, 22, 22, 22), [image(WHITE, icon)])]),
        label("Caption", caption, 26, rect([0, 0], [1, 0], [-10, 0], [10, 56]), font=BODY, outline=INK, outline_width=2),
    ])


def settings_panel():
    p = "Mosskit/Canvas/Settings/"
    row = p + "Panel/Buttons/"
    return obj("Settings", stretch(), [], [
        obj("Shade", stretch(), [image(SHADE)]),
        shade_panel("Panel", at([0.5, 0.5], (620, 760)), color=[0.11, 0.13, 0.21, 0.98], children=[
            label("Title", "SETTINGS", 60, rect([0, 1], [1, 1], [20, -120], [-20, -30]), color=GOLD, outline=INK,
                  outline_width=4),
            obj("Buttons", rect([0, 1], [1, 1], [20, -360], [-20, -150]), [
                {"type": "HorizontalLayoutGroup", "spacing": 4, "childAlignment": CENTER}], [
                switch("Sound", row, "UI/icon_sound", "Sound"),
                switch("Music", row, "UI/icon_music", "Music"),
                switch("Vibration", row, "UI/icon_vibration", "Vibration"),
                obj("Language", rect([0, 0], [0, 0], [0, 0], [150, 190]), [], [
                    obj("Button", at([0.5, 1], (120, 120), (0, 0), pivot=(0.5, 1)),
                        [image(BLUE, "UI/circle"), {"type": "Button", "targetGraphic": row + "Language/Button"}], [
                            label("Code", "EN", 44, stretch(), translate=False, outline=INK, outline_width=3)]),
                    label("Caption", "Language", 26, rect([0, 0], [1, 0], [-10, 0], [10, 56]), font=BODY, outline=INK,
                          outline_width=2),
                ]),
            ]),
            pill_button("Privacy", at([0.5, 0], (420, 110), (0, 300)), NAVY, "Privacy", 44, INK, p + "Panel/Privacy",
                        icon="UI/icon_lock"),
            pill_button("Close", at([0.5, 0], (420, 110), (0, 160)), GREEN, "CLOSE", 50, GREEN_DARK, p + "Panel/Close"),
            obj("Version", rect([0, 0], [1, 0], [20, 30], [-20, 80]),
                [text("v0.1.0  sdk", 24, color=[1, 1, 1, 0.7], font=BODY), {"type": "Button", "targetGraphic": p + "Panel/Version"}]),
        ]),
    ], active=True)


def no_internet():
    return obj("NoInternet", stretch(), [image([0.04, 0.05, 0.1, 0.9])], [
        obj("Icon", at([0.5, 0.58], (180, 180)), [image(WHITE, "UI/icon_offline", raycast=False)]),
        label("Title", "No internet connection", 50, rect([0, 0.5], [1, 0.5], [30, -60], [-30, 20]), outline=INK,
              outline_width=4),
        label("Text", "Check your connection, the game goes on by itself once it is back.", 32,
              rect([0, 0.5], [1, 0.5], [60, -200], [-60, -70]), font=BODY, outline=INK, outline_width=2),
    ], active=False)


def toggle(name, path, caption):
    """A consent switch: a box with a check mark, and its caption."""
    return obj(name, rect([0, 1], [1, 1], [40, 0], [-40, 0]), [], [
        obj("Box", at([0, 0.5], (70, 70), (35, 0)),
            [image(WHITE, "UI/button", SLICED, [30, 30, 30, 30], ppu=2.5), {"type": "Button", "targetGraphic": path + name + "/Box"},
             {"type": "Toggle", "graphic": path + name + "/Box/Check"}], [
                obj("Check", stretch(10, 10, 10, 10), [image(GREEN, "UI/circle", raycast=False)])]),
        label("Caption", caption, 34, stretch(left=90), font=BODY, align=MIDDLE_LEFT, outline=INK, outline_width=2),
    ])


def consent_screen():
    p = "Mosskit/Canvas/Consent/Panel/"
    def page(name, title, body, buttons, extra=()):
        return obj(name, stretch(), [], [
            label("Title", title, 54, rect([0, 1], [1, 1], [30, -130], [-30, -40]), color=GOLD, outline=INK, outline_width=4),
            obj("Text", rect([0, 1], [1, 1], [50, -420], [-50, -150]), [
                text(body, 32, align=UPPER_CENTER, font=BODY, outline=INK, outline_width=2), {"type": "I18nElement", "_key": body}]),
        ] + list(extra) + buttons)
    step3_extra = [
        dict(toggle("Analytics", p + "Step3/", "Game statistics"), components=[rect([0, 1], [1, 1], [40, -520], [-40, -440])]),
        dict(toggle("Ads", p + "Step3/", "Personalised ads"), components=[rect([0, 1], [1, 1], [40, -610], [-40, -530])]),
        obj("Partners", rect([0, 0], [1, 1], [30, 250], [-30, -640]), [
            {"type": "GridLayoutGroup", "cellSize": [190, 46], "spacing": [10, 8], "constraintCount": 3, "childAlignment": UPPER_CENTER}]),
    ]
    return obj("Consent", stretch(), [image([0.03, 0.04, 0.08, 0.92])], [
        shade_panel("Panel", at([0.5, 0.5], (680, 1120)), children=[
            page("Step1", "Your privacy", "[GAME] and its partners use data about your device to show ads and to measure the game.", [
                pill_button("Accept", at([0.5, 0], (440, 120), (0, 250)), GREEN, "ACCEPT", 52, GREEN_DARK, p + "Step1/Accept"),
                pill_button("No", at([0.5, 0], (440, 100), (0, 110)), NAVY, "Choose", 40, INK, p + "Step1/No"),
            ]),
            page("Step2", "Why it matters", "Ads keep [GAME] free. You choose what your data may be used for.", [
                pill_button("Accept", at([0.5, 0], (440, 120), (0, 250)), GREEN, "ACCEPT", 52, GREEN_DARK, p + "Step2/Accept"),
                pill_button("Next", at([0.5, 0], (440, 100), (0, 110)), NAVY, "NEXT", 40, INK, p + "Step2/Next"),
            ]),
            page("Step3", "Your choices", "Switch each use on or off. Each partner's page says what it does.", [
                pill_button("Accept", at([0.5, 0], (440, 110), (0, 140)), GREEN, "SAVE", 50, GREEN_DARK, p + "Step3/Accept"),
                pill_button("Back", at([0.5, 0], (300, 80), (0, 40)), NAVY, "BACK", 34, INK, p + "Step3/Back"),
            ], step3_extra),
        ]),
    ], active=False)


def privacy_button():
    return {"name": "Partner", "components": [
        {"type": "RectTransform"}, image([1, 1, 1, 0.15], "UI/button", SLICED, [30, 30, 30, 30], ppu=2.0),
        {"type": "Button", "targetGraphic": "."}], "children": [
        obj("Label", stretch(8, 0, 8, 0), [text("Partner", 20, font=BODY, best_fit=True)])]}


def cross_promo():
    """The cross-promotion box: a small video of another game, bottom left on the begin and home
    screens, above the banner. The box moves itself off screen while it is hidden."""
    p = "Mosskit/Canvas/CrossPromo"
    return obj("CrossPromo", at([0, 0], (100, 150), (60, 182)), [
        image([0.05, 0.07, 0.13, 0.95], "UI/button", SLICED, [30, 30, 30, 30], ppu=2.0),
        {"type": "Button", "targetGraphic": p},
        {"type": "VideoPlayer", "isLooping": True, "playOnAwake": False},
        {"type": "Ads", "videoPlayer": p, "view": p + "/Video", "nameGame": p + "/Name", "button": p}], [
        obj("Video", stretch(6, 26, 6, 6), [{"type": "RawImage", "raycastTarget": False}]),
        label("Name", "", 15, rect([0, 0], [1, 0], [4, 2], [-4, 26]), translate=False, font=BODY, best_fit=True),
    ])


def kit_canvas():
    """The kit's overlays, over the game: settings, no network, and the cover while an ad is up."""
    return {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 10}], "children": [
        cross_promo(),
        settings_panel(),
        no_internet(),
        obj("Banner", at([0.5, 0], (640, 100), (0, 0), pivot=(0.5, 0)),
            [image([0.1, 0.12, 0.2, 0.95], "UI/panel", SLICED, [40, 40, 40, 40])], [
                obj("Icon", rect([0, 0.5], [0, 0.5], [20, -36], [92, 36]), [image(WHITE, "UI/icon_video", raycast=False)]),
                label("Caption", "New weapons in the picker!", 30, stretch(left=110, right=20), font=BODY,
                      align=MIDDLE_LEFT, outline=INK, outline_width=2),
            ], active=False),
        obj("Interstitial", stretch(), [image([0.02, 0.03, 0.06, 0.8])], [
            obj("Loader", at([0.5, 0.5], (120, 120)), [image(WHITE, "UI/icon_settings", raycast=False)]),
            label("Caption", "Advertisement", 40, rect([0, 0.5], [1, 0.5], [0, -160], [0, -100]), font=BODY),
        ], active=False),
        consent_screen(),
        house_ad(),
    ]}


def house_ad():
    """The house network's full-screen ad: a promotion, the countdown, and the close button."""
    p = "Mosskit/Canvas/HouseAd/"
    return obj("HouseAd", stretch(), [image([0.05, 0.07, 0.14, 1.0])], [
        obj("Rays", at([0.5, 0.55], (1100, 1100)), [image([0.3, 0.6, 1.0, 0.25], "UI/rays", raycast=False)]),
        label("Tag", "Advertisement", 30, rect([0, 1], [1, 1], [30, -150], [-30, -100]), font=BODY, color=[1, 1, 1, 0.7]),
        label("Title", "WRECKYARD", 110, rect([0, 1], [1, 1], [16, -330], [-16, -170]), translate=False, color=GOLD,
              outline="#3A1F0B", outline_width=6),
        obj("Picture", at([0.5, 0.5], (520, 520), (0, -20)), [image(WHITE, raycast=False, preserveAspect=True)]),
        label("Caption", "New weapons in the picker!", 42, rect([0, 0], [1, 0], [30, 250], [-30, 320]), outline=INK,
              outline_width=3),
        label("Countdown", "", 40, rect([0, 0], [1, 0], [30, 170], [-30, 230]), translate=False, font=BODY,
              color=[1, 1, 1, 0.85]),
        round_button("Close", at([1, 1], (96, 96), (-26, -26), pivot=(1, 1)), "UI/icon_close", p + "Close", color=[0, 0, 0, 0.55]),
    ], active=False)


def kit_managers(kit):
    """The settings and translation managers beside the others, wired to the kit canvas."""
    c = "Mosskit/Canvas/"
    row = c + "Settings/Panel/Buttons/"
    kit["children"] = [ch for ch in kit["children"] if ch["name"] not in ("I18n", "Settings", "HouseAds", "Consent")]
    consent = c + "Consent/Panel/"
    kit["children"].append({"name": "Consent", "components": [{
        "type": "GdprManager", "canvas": c + "Consent", "pfBPrivacy": "@Interface/PrivacyPartner",
        "gridPrivacies": consent + "Step3/Partners", "step1": consent + "Step1", "step2": consent + "Step2",
        "step3": consent + "Step3", "bS1Accept": consent + "Step1/Accept", "bS1No": consent + "Step1/No",
        "bS2Accept": consent + "Step2/Accept", "bS2Next": consent + "Step2/Next", "bS3Accept": consent + "Step3/Accept",
        "bS3Back": consent + "Step3/Back", "togAnalytics": consent + "Step3/Analytics/Box",
        "togAds": consent + "Step3/Ads/Box",
        "texts": [consent + "Step1/Text", consent + "Step2/Text"],
        "privacies": [{"name": "Ad partner %d" % i, "url": "https://partners.example/ads/%d" % i} for i in range(1, 13)] +
                     [{"name": "Measurement %d" % i, "url": "https://partners.example/measure/%d" % i} for i in range(1, 7)]}]})
    kit["children"].append({"name": "HouseAds", "components": [{
        "type": "HouseAdScreen", "screen": c + "HouseAd", "picture": c + "HouseAd/Picture",
        "countdown": c + "HouseAd/Countdown", "bClose": c + "HouseAd/Close",
        "promotions": ["Weapons/Icons/raygun", "Weapons/Icons/katana", "Weapons/Icons/flamethrower",
                       "Weapons/Icons/crossBow", "Weapons/Icons/chainsaw"]}]})
    kit["children"].insert(0, {"name": "I18n", "components": [{"type": "I18nManager"}]})
    kit["children"].append({"name": "Settings", "components": [{
        "type": "SettingManager", "content": c + "Settings", "bClose": c + "Settings/Panel/Close",
        "bDataPrivacy": c + "Settings/Panel/Privacy", "bSoundEffect": row + "Sound/Button",
        "bSoundMusic": row + "Music/Button", "bVibration": row + "Vibration/Button", "bLang": row + "Language/Button",
        "bVersion": c + "Settings/Panel/Version", "panelBts": c + "Settings/Panel/Buttons",
        "tVersion": c + "Settings/Panel/Version"}]})
    for child in kit["children"]:
        if child["name"] == "NoInternet" and NO_INTERNET_OVERLAY:
            child["components"] = [{"type": "NoInternetManager", "canvas": c + "NoInternet"}]


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def main():
    with open(SCENE) as f:
        scene = json.load(f)
    game = next(r for r in scene["roots"] if r["name"] == "Game")
    game["children"] = [c for c in game["children"] if c["name"] != "Canvas"] + [canvas()]
    for c in game["components"]:
        if c["type"] == "Game":
            c["uIItemMenu"] = "Game/Canvas/MenuGame/UIItemMenu"
        if c["type"] == "ResourcesManager":
            c["uiItemMenuElement"] = "@Interface/WeaponEntry"
    # The game camera never draws the garage's car pictures (layer 5).
    lens = next(c for c in game["children"] if c["name"] == "Camera")["children"][0]
    for c in lens["components"]:
        if c["type"] == "Camera":
            c["cullingMask"] = -1 & ~(1 << 5)
    kit = next(r for r in scene["roots"] if r["name"] == "Mosskit")
    kit["children"] = [c for c in kit["children"] if c["name"] != "Canvas"] + [kit_canvas()]
    kit_managers(kit)
    for child in kit["children"]:
        if child["name"] == "Ads":
            child["components"] = [{"type": "AdsManager", "iInterstitial": "Mosskit/Canvas/Interstitial",
                                    "iLoader": "Mosskit/Canvas/Interstitial/Loader", "iBanner": "Mosskit/Canvas/Banner"}]
    write_json(SCENE, scene)
    write_json(os.path.join(INTERFACE, "CarTile.prefab.json"), car_tile())
    write_json(os.path.join(INTERFACE, "WeaponEntry.prefab.json"), weapon_entry())
    write_json(os.path.join(INTERFACE, "MoneyParticle.prefab.json"), money_particle())
    write_json(os.path.join(INTERFACE, "PrivacyPartner.prefab.json"), privacy_button())


if __name__ == "__main__":
    main()
