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
