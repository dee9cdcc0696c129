# Addresses the share strip opens. They are build settings so a packager can point them elsewhere;
# every one of them is used in exactly one place (assistant/share_endpoints.h, generated from these).
set(DUTY_PAUSE_PRODUCT_SITE_HOST "www.chengfeng.cn" CACHE STRING "Host of the product's web site")
set(DUTY_PAUSE_QQ_SHARE_HOST "connect.qq.com" CACHE STRING "Host of QQ's share page")
set(DUTY_PAUSE_WEIBO_SHARE_HOST "service.weibo.com" CACHE STRING "Host of Weibo's share page")
set(DUTY_PAUSE_QZONE_SHARE_HOST "sns.qzone.qq.com" CACHE STRING "Host of Qzone's share page")
set(DUTY_PAUSE_DOUBAN_SHARE_HOST "www.douban.com" CACHE STRING "Host of Douban's share page")
set(DUTY_PAUSE_SHARE_PICTURE_ADDRESS "http://www.chengfeng.cn/DutyPause/share.png" CACHE STRING "Picture offered with a share")
set(DUTY_PAUSE_WEIBO_APP_KEY "0000000000" CACHE STRING "Application key of Weibo's share page (ten digits)")
set(DUTY_PAUSE_WEIBO_REFERRER "www.chengfeng.cn" CACHE STRING "Referrer value given to Weibo's share page")

# The values go into the addresses as written (the hosts, the picture address, the key and the
# referrer are not encoded) and into a C++ string literal, so they must be plain.
foreach(setting PRODUCT_SITE_HOST QQ_SHARE_HOST WEIBO_SHARE_HOST QZONE_SHARE_HOST
                DOUBAN_SHARE_HOST WEIBO_REFERRER)
  if(NOT DUTY_PAUSE_${setting} MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "DUTY_PAUSE_${setting} must be a host name, not '${DUTY_PAUSE_${setting}}'")
  endif()
endforeach()
if(NOT DUTY_PAUSE_SHARE_PICTURE_ADDRESS MATCHES "^http://[A-Za-z0-9./_~:%?=-]+$")
  message(FATAL_ERROR "DUTY_PAUSE_SHARE_PICTURE_ADDRESS must be a plain http address (no \"&\", \"#\", \"+\" "
                      "or spaces), not '${DUTY_PAUSE_SHARE_PICTURE_ADDRESS}'")
endif()
if(NOT DUTY_PAUSE_WEIBO_APP_KEY MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "DUTY_PAUSE_WEIBO_APP_KEY must be ten decimal digits, not '${DUTY_PAUSE_WEIBO_APP_KEY}'")
endif()
