#!/usr/bin/env bash
# The share strip of the real program: it folds to its home button a second after start, unfolds
# when the pointer comes onto that button, and each of its five buttons hands its address to the
# desktop's opener (a stand-in xdg-open here, which records what it is given).
set -u
. "$(dirname "$0")/lib.sh"

e2e_init share_buttons
e2e_start_display

# The stand-in opener, first on PATH: one line per call, "argument count|first argument".
OPENED="$E2E_TMP/opened.txt"
mkdir -p "$E2E_TMP/bin"
cat >"$E2E_TMP/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s|%s\n' "\$#" "\$1" >>"$OPENED"
STANDIN
chmod +x "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"
: >"$OPENED"

# The endpoint settings this build was made with.
endpoint() {
  sed -n "s/^DUTY_PAUSE_$1:[A-Z]*=//p" "$E2E_BUILD_DIR/CMakeCache.txt" | head -n 1
}
SITE="$(endpoint PRODUCT_SITE_HOST)"
[ -n "$SITE" ] || e2e_fail "no endpoint settings in $E2E_BUILD_DIR/CMakeCache.txt"
PICTURE="$(endpoint SHARE_PICTURE_ADDRESS)"

E_HOME="http%3A%2F%2F$SITE%2FDutyPause%2F"
E_SHARE_TEXT="%E5%8F%91%E7%8E%B0%E4%B8%AA%E4%B8%8D%E9%94%99%E7%9A%84%E8%BD%AF%E4%BB%B6%E5%8F%AB%E3%80%8A%E6%BE%84%E6%9E%AB%C2%B7%E5%8A%B3%E9%80%B8%E9%92%9F%E3%80%8B%E5%B0%8F%E4%BC%99%E4%BC%B4%E4%BB%AC%E6%9D%A5%E7%9C%8B%E7%9C%8B%E5%90%A7%EF%BC%81%E5%AE%98%E6%96%B9%E7%BD%91%E7%AB%99%20http%3A%2F%2F$SITE%2F"
E_SUMMARY="%E5%91%98%E5%B7%A5%E6%95%88%E7%8E%87%E7%9B%91%E6%B5%8B%E5%85%AC%E5%8F%B8DeskTime%E9%80%9A%E8%BF%87%E5%A4%A7%E6%95%B0%E6%8D%AE%E5%88%86%E6%9E%90%E7%A0%94%E7%A9%B6%E5%8F%91%E5%B8%83%E4%BA%86%E4%B8%80%E4%B8%AA%E8%A7%84%E5%BE%8B%EF%BC%9A%E6%9C%80%E6%9C%89%E6%95%88%E7%8E%87%E7%9A%84%E5%91%98%E5%B7%A5%E9%80%9A%E5%B8%B8%E8%BF%9E%E7%BB%AD%E5%B7%A5%E4%BD%9C52%E5%88%86%E9%92%9F%EF%BC%8C%E7%84%B6%E5%90%8E%E7%A6%BB%E5%BC%80%E7%94%B5%E8%84%91%E4%BC%91%E6%81%AF17%E5%88%86%E9%92%9F%20%E8%AF%A6%E6%83%85.."
E_NAME="%E6%BE%84%E6%9E%AB%C2%B7%E5%8A%B3%E9%80%B8%E9%92%9F"

expected=(
  "1|http://$SITE/DutyPause/"
  "1|https://$(endpoint QQ_SHARE_HOST)/widget/shareqq/index.html?url=$E_HOME&desc=&title=$E_SHARE_TEXT&summary=$E_SUMMARY&pics=$PICTURE&flash=&site="
  "1|http://$(endpoint WEIBO_SHARE_HOST)/share/share.php?url=$E_HOME&title=$E_SHARE_TEXT&appkey=$(endpoint WEIBO_APP_KEY)&searchPic=$PICTURE&sudaref=$(endpoint WEIBO_REFERRER)"
  "1|http://$(endpoint QZONE_SHARE_HOST)/cgi-bin/qzshare/cgi_qzshare_onekey?url=$E_HOME&title=$E_NAME&desc=$E_SHARE_TEXT&summary=$E_SUMMARY&pics=$PICTURE&site="
  # Douban's name stands in the address unencoded (GBK); the opener gets it as a web address
  # carries it, its UTF-8 bytes escaped.
  "1|http://$(endpoint DOUBAN_SHARE_HOST)/share/service?href=$E_HOME&name=$E_NAME&text=$E_SHARE_TEXT"
)

# Places in the window: the strip's buttons, 24 high at top 455.
STRIP_Y=467
HOME_FOLDED_X=42                   # inside the folded home button (26, 32 wide)
BUTTON_X=(72 165 258 349 428)      # the middles of home, QQ, Weibo, Qzone, Douban
QQ_AREA="92x24+119+455"            # where the QQ button stands when the strip is open

e2e_start_ready_program
e2e_hover 5 5
# The strip folds a second after the window's creation: the QQ button's place becomes bare.
e2e_wait_region_plain 119 455 92 24 30
e2e_wait_region_stable 26 455 440 24 0.3
folded="$(e2e_crop_window "$(e2e_screenshot folded-screen)" folded)"

e2e_remember_region 119 455 92 24
e2e_hover "$HOME_FOLDED_X" "$STRIP_Y"
e2e_wait_region_differs
e2e_wait_region_stable 26 455 440 24 0.3
opened="$(e2e_crop_window "$(e2e_screenshot open-screen)" open)"
# Pixels that differ in the QQ button's place between two pictures.
qq_area_differing() {
  compare -metric AE -fuzz 8% -extract "$QQ_AREA" "$1" "$2" null: 2>&1 >/dev/null | awk '{ print int($1) }'
}
changed="$(qq_area_differing "$folded" "$opened")"
e2e_log "the QQ button's place: $changed pixels changed by the unfold"
[ "$changed" -ge 300 ] || e2e_fail "the strip did not fold and unfold ($changed pixels changed)"

# Along the strip, clicking every button: the strip stays open while the pointer moves on it.
for i in 0 1 2 3 4; do
  e2e_click "${BUTTON_X[$i]}" "$STRIP_Y"
  for _ in $(seq 1 50); do
    [ "$(wc -l <"$OPENED")" -gt "$i" ] && break
    sleep 0.1
  done
  [ "$(wc -l <"$OPENED")" -gt "$i" ] || e2e_fail "button $((i + 1)) opened nothing"
done

mapfile -t actual <"$OPENED"
[ "${#actual[@]}" -eq 5 ] || e2e_fail "expected 5 addresses, got ${#actual[@]}: $(cat "$OPENED")"
for i in 0 1 2 3 4; do
  [ "${actual[$i]}" = "${expected[$i]}" ] ||
    e2e_fail "button $((i + 1)) opened
    ${actual[$i]}
  expected
    ${expected[$i]}"
done

# Leaving the strip folds it again a second later.
e2e_remember_region 119 455 92 24
e2e_hover 5 5
e2e_wait_region_differs
e2e_wait_region_stable 26 455 440 24 0.3
refolded="$(e2e_crop_window "$(e2e_screenshot refolded-screen)" refolded)"
left="$(qq_area_differing "$folded" "$refolded")"
[ "$left" -le 10 ] || e2e_fail "the strip did not fold after the pointer left ($left pixels differ)"
e2e_log "ok"
