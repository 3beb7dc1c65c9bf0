SELECT
    user_id,
    arrayFilter(x -> x > 0, amounts) AS positive_amounts,
    arrayMap((a, b) -> a * b, prices, quantities) AS line_totals,
    arraySum(arrayMap((a, b) -> a * b, prices, quantities)) AS basket_total,
    has(categories, 'books') AS bought_books,
    groupUniqArray(device) AS devices
FROM shop.baskets
WHERE basket_date = yesterday()
GROUP BY user_id, amounts, prices, quantities, categories
HAVING basket_total > 50;
