d = string.rep('7', 2 * 2^20)
function init() setID('$n') addOutput('q', 1, 0, 0) L = {} for i = 1, 7900 do L[i] = d end end
function update() return math.max(unpack(L)) > 0 end