CHARSET     UTF-8
; LASTMONTH.CTL - last month's final standings on the demo board:
; "brennik -F LASTMONTH.CTL".
; It counts what users did from the first of last month to the first of this
; one (the calls of last month's last evening in them), from the history
; BRENNIK.HST that runs with a period keep beside USER.DAT.
; One keyword a line; everything from ";" on is a comment. This file is
; written in UTF-8, as today's editors write; the CHARSET line has the titles
; converted to code page 437, the board's character set (without it, a title
; is taken byte for byte, as a DOS editor would have written it).

; The bulletins: bullets/lastmonth.ASC, .ANS and .BBS (the directory must
; exist). A line is read up to 79 characters; the rest would be read as a line
; of its own, so keep lines short: "brennik --check" tells those that are not.
PATH        bullets/lastmonth

TITLE       The Lighthouse BBS  -  Top Users of Last Month

; ALL (the default), MONTH, WEEK (since Monday), DAYS n (1 to 31),
; LAST MONTH or LAST WEEK.
PERIOD      LAST MONTH

; The rankings for the board's web site, in JSON (docs/rankings.schema.json).
JSON        bullets/lastmonth.json

; PC colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
; 6 brown, 7 light grey, 8-15 the bright ones (9 light blue ... 15 white).
; The background takes 0-7 only.
FRAME       9       ; light blue frame
TITLE1      14      ; yellow title
TITLE2      15      ; white column headings
USERS       11      ; light cyan entries
BACKGROUND  1       ; on blue

; Rank users of privilege NORMAL and above: TWIT, DISGRACE and LIMITED are
; left out.
SECURITYLVL NORMAL

; Accepted and ignored.
SECFLAGS    none
