CHARSET     UTF-8
; PODIUM.CTL - the demo board's all-time bulletin once more, and beside it
; the same rankings drawn in the board's own art: the board's name in block
; letters, a podium for the first three of each column and the next seven
; in a list. The art is art/PODIUM.ANS, ANSI art with fields where the
; rankings go; examples/demo.sh makes it from podium-art.txt. On a board of
; your own, put the TEMPLATE lines into BRENNIK.CTL itself.

PATH        bullets/topusers
TITLE       The Lighthouse BBS  -  Top Users of All Time

; TEMPLATE ART OUTPUT: the art with its fields filled, written as the
; bulletins are. Up to eight in a control file; "brennik --check" tells
; every field of the art that a run would not fill.
TEMPLATE    art/PODIUM.ANS  bullets/podium.ans

; The grid's colours, as in BRENNIK.CTL; the art brings its own.
FRAME       9       ; light blue frame
TITLE1      14      ; yellow title
TITLE2      15      ; white column headings
USERS       11      ; light cyan entries
BACKGROUND  1       ; on blue
SECURITYLVL NORMAL
